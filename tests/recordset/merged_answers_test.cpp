// What a merged set answers: the current back-end set's answers unchanged, its own
// defaults past the last record, and fixed failure answers when a back-end set
// throws (false, 0, null), except from the device list's GetMac, which lets the
// exception through.
#include <climits>
#include <ostream>
#include <stdexcept>
#include <string>

#include "tests/recordset/twins.h"

namespace {

using netconnect::test::Absent;
using netconnect::test::Names;
using netconnect::test::Records;
using netconnect::test::Text;
using netconnect::test::Twin;

std::string Bool(bool value) { return value ? "true" : "false"; }

// Asks one operation of a merged set standing on its first record (MoveFirst itself
// is asked as the first call) and gives its answer as text.
std::string Ask(Twin twin, IRecordSet& set, const std::string& op) {
  if (op == "MoveFirst") return Bool(set.MoveFirst());
  set.MoveFirst();
  if (op == "MoveNext") return Bool(set.MoveNext());
  if (twin == Twin::Status) {
    auto& s = static_cast<INetConnectStatus&>(set);
    if (op == "GetProfileName") return Text(s.GetProfileName());
    if (op == "GetDeviceName") return Text(s.GetDeviceName());
    if (op == "GetConnectState") return std::to_string(s.GetConnectState());
    if (op == "GetConnectType") return std::to_string(s.GetConnectType());
    if (op == "GetSignalStrength") return std::to_string(s.GetSignalStrength());
  } else {
    auto& d = static_cast<INetConnectDeviceList&>(set);
    if (op == "GetDeviceName") return Text(d.GetDeviceName());
    if (op == "GetDeviceType") return Text(d.GetDeviceType());
    if (op == "GetConnectState") return std::to_string(d.GetConnectState());
    if (op == "GetConnectType") return std::to_string(d.GetConnectType());
    if (op == "GetMac") return Text(d.GetMac());
  }
  ADD_FAILURE() << "no operation " << op;
  return "";
}

std::string GarbageText() {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "\u2592";
  return text;
}

struct AnswerCase {
  const char* name;
  Twin twin;
  netconnect::sim::Fault fault;  // applied to the WLAN set's operation `op`
  std::string op;
  std::string answer;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

using netconnect::sim::Fault;

// WLAN is the only back-end; its set holds w1 (state 2, type 1, signal 50) and w2.
const AnswerCase kAnswers[] = {
    // Without a fault every answer is the back-end set's own.
    {"StatusMoveFirst", Twin::Status, Fault::None, "MoveFirst", "true"},
    {"StatusMoveNext", Twin::Status, Fault::None, "MoveNext", "true"},
    {"StatusProfileName", Twin::Status, Fault::None, "GetProfileName", "w1"},
    {"StatusDeviceName", Twin::Status, Fault::None, "GetDeviceName", "w1 adapter"},
    {"StatusState", Twin::Status, Fault::None, "GetConnectState", "2"},
    {"StatusType", Twin::Status, Fault::None, "GetConnectType", "1"},
    {"StatusSignal", Twin::Status, Fault::None, "GetSignalStrength", "50"},
    {"DevicesDeviceName", Twin::Devices, Fault::None, "GetDeviceName", "w1"},
    {"DevicesDeviceType", Twin::Devices, Fault::None, "GetDeviceType", "TYPE"},
    {"DevicesMac", Twin::Devices, Fault::None, "GetMac", "00:00:00:00:00:01"},
    {"DevicesState", Twin::Devices, Fault::None, "GetConnectState", "2"},
    {"DevicesType", Twin::Devices, Fault::None, "GetConnectType", "1"},
    // A back-end set that throws: false, 0, and null (not the empty text).
    {"StatusMoveFirstThrows", Twin::Status, Fault::Throw, "MoveFirst", "false"},
    {"StatusMoveNextThrows", Twin::Status, Fault::Throw, "MoveNext", "false"},
    {"StatusProfileNameThrows", Twin::Status, Fault::Throw, "GetProfileName", "null"},
    {"StatusDeviceNameThrows", Twin::Status, Fault::Throw, "GetDeviceName", "null"},
    {"StatusStateThrows", Twin::Status, Fault::Throw, "GetConnectState", "0"},
    {"StatusTypeThrows", Twin::Status, Fault::Throw, "GetConnectType", "0"},
    {"StatusSignalThrows", Twin::Status, Fault::Throw, "GetSignalStrength", "0"},
    {"DevicesMoveFirstThrows", Twin::Devices, Fault::Throw, "MoveFirst", "false"},
    {"DevicesMoveNextThrows", Twin::Devices, Fault::Throw, "MoveNext", "false"},
    {"DevicesDeviceNameThrows", Twin::Devices, Fault::Throw, "GetDeviceName", "null"},
    {"DevicesDeviceTypeThrows", Twin::Devices, Fault::Throw, "GetDeviceType", "null"},
    {"DevicesStateThrows", Twin::Devices, Fault::Throw, "GetConnectState", "0"},
    {"DevicesTypeThrows", Twin::Devices, Fault::Throw, "GetConnectType", "0"},
    // Odd answers are passed on as they come.
    {"StatusProfileNameFails", Twin::Status, Fault::Fail, "GetProfileName", "null"},
    {"StatusProfileNameGarbage", Twin::Status, Fault::Garbage, "GetProfileName", GarbageText()},
    {"StatusStateGarbage", Twin::Status, Fault::Garbage, "GetConnectState", std::to_string(INT_MIN)},
    {"StatusTypeGarbage", Twin::Status, Fault::Garbage, "GetConnectType", std::to_string(INT_MAX)},
    {"DevicesMacFails", Twin::Devices, Fault::Fail, "GetMac", "null"},
    {"DevicesMacGarbage", Twin::Devices, Fault::Garbage, "GetMac", GarbageText()},
    {"DevicesMoveFirstFails", Twin::Devices, Fault::Fail, "MoveFirst", "false"},
};

class MergedAnswers : public netconnect::test::TwinTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MergedAnswers, ForwardsOrAnswersForTheBackendSet) {
  const auto& c = GetParam();
  auto scenario = netconnect::test::ScenarioOf(c.twin, Absent(), Records({"w1", "w2"}), Absent());
  scenario.wlan.faults[(c.twin == Twin::Status ? "status." : "devices.") + c.op] = c.fault;
  Start(scenario);
  auto merged = netconnect::test::Query(c.twin, *service);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(Ask(c.twin, *merged, c.op), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Operations, MergedAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto& test) { return std::string(test.param.name); });

class MergedCursorRules : public netconnect::test::TwinTest, public ::testing::WithParamInterface<Twin> {};

// The exception came from the next set's MoveFirst: the position has moved on to
// that set already, and the walk can go on from there.
TEST_P(MergedCursorRules, AfterTheNextSetsMoveFirstThrowsThePositionHasAdvanced) {
  const Twin twin = GetParam();
  auto scenario = netconnect::test::ScenarioOf(twin, Records({"d1"}), Records({"w1"}), Records({"n1"}));
  scenario.wlan.faults[twin == Twin::Status ? "status.MoveFirst" : "devices.MoveFirst"] = netconnect::sim::Fault::Throw;
  Start(scenario);
  auto merged = netconnect::test::Query(twin, *service);
  ASSERT_TRUE(merged->MoveFirst());
  EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), "d1");
  EXPECT_FALSE(merged->MoveNext());
  EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), "w1") << "the getters read the WLAN set";
  ASSERT_TRUE(merged->MoveNext());
  EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), "n1");
}

TEST_P(MergedCursorRules, AddingNullChangesNothingNotEvenThePosition) {
  const Twin twin = GetParam();
  Start(netconnect::test::ScenarioOf(twin, Records({"d1"}), Records({"w1"}), Absent()));
  auto merged = netconnect::test::Query(twin, *service);
  ASSERT_TRUE(merged->MoveFirst());
  ASSERT_TRUE(merged->MoveNext());
  if (twin == Twin::Status) {
    static_cast<CNetConnectStatusImpl&>(*merged).AddNetConnectStatus(nullptr);
  } else {
    static_cast<CNetConnectDeviceListImpl&>(*merged).AddNetConnectDeviceList(nullptr);
  }
  EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), "w1");
  EXPECT_FALSE(merged->MoveNext());
}

TEST_P(MergedCursorRules, AnAddPutsThePositionBackOnTheFirstEntry) {
  const Twin twin = GetParam();
  Start(netconnect::test::ScenarioOf(twin, Records({"d1", "d2"}), Records({"w1"}), Records({"n1"})));
  auto merged = netconnect::test::NewMerged(twin);
  netconnect::test::AddFrom(twin, *merged, "dialup");
  ASSERT_TRUE(merged->MoveFirst());
  netconnect::test::AddFrom(twin, *merged, "wlan");
  // Dial-up still stands on d1; the walk goes on from it and into WLAN.
  EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), "d1");
  ASSERT_TRUE(merged->MoveNext());
  ASSERT_TRUE(merged->MoveNext());
  EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), "w1");
  netconnect::test::AddFrom(twin, *merged, "ndis");
  // Back on dial-up, which stands past its last record (its getter answers null),
  // so the next move enters WLAN again from its first record.
  EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), "null");
  ASSERT_TRUE(merged->MoveNext());
  EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), "w1");
}

INSTANTIATE_TEST_SUITE_P(BothSets, MergedCursorRules, ::testing::Values(Twin::Status, Twin::Devices),
                         [](const auto& test) { return std::string(netconnect::test::TwinName(test.param)); });

using MergedSet = netconnect::test::TwinTest;

TEST_F(MergedSet, DeviceListGetMacLetsTheBackendsExceptionThrough) {
  auto scenario = netconnect::test::ScenarioOf(Twin::Devices, Absent(), Records({"w1"}), Absent());
  scenario.wlan.faults["devices.GetMac"] = netconnect::sim::Fault::Throw;
  Start(scenario);
  auto merged = netconnect::test::Query(Twin::Devices, *service);
  auto& devices = static_cast<INetConnectDeviceList&>(*merged);
  ASSERT_TRUE(devices.MoveFirst());
  EXPECT_THROW(devices.GetMac(), std::runtime_error);
  // The set is still sound: the walk ends normally and GetMac answers null past the end.
  EXPECT_EQ(Text(devices.GetDeviceName()), "w1");
  EXPECT_FALSE(devices.MoveNext());
  EXPECT_EQ(devices.GetMac(), nullptr);
}

TEST_F(MergedSet, StatusGetMacIsTheEmptyTextInEveryState) {
  Start(netconnect::test::ScenarioOf(Twin::Status, Absent(), Records({"w1"}), Absent()));
  auto merged = netconnect::test::Query(Twin::Status, *service);
  auto& status = static_cast<CNetConnectStatusImpl&>(*merged);
  const unsigned short* before = status.GetMac();
  ASSERT_TRUE(status.MoveFirst());
  const unsigned short* onRecord = status.GetMac();
  EXPECT_FALSE(status.MoveNext());
  const unsigned short* atEnd = status.GetMac();
  for (const unsigned short* mac : {before, onRecord, atEnd}) {
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(mac[0], 0);
  }
  // It is the set's own empty text: the same one the other text getters give at the end.
  EXPECT_EQ(atEnd, status.GetProfileName());
}

}  // namespace
