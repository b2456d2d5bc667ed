// The scenario writer: what it writes loads back into the same scenario, for the shipped
// files and for every value the format can hold.
#include "host/session/scenario_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "host/session/default_scenario.h"
#include "host/session/scenario_loader.h"

namespace {

namespace sim = netconnect::sim;
using Kind = sim::TimelineEvent::Kind;

// Goes through real text in both directions, so the writer is judged by what the loader accepts.
// Text that the loader refuses throws out of here and fails the calling test.
sim::Scenario WrittenAndRead(const sim::Scenario& scenario) {
  std::ostringstream out;
  netconnect::host::WriteScenario(scenario, out);
  EXPECT_TRUE(out.good());
  return netconnect::host::ParseScenario(out.str(), "written.json");
}

// Every kind of value: null texts and sets, faults of every sibling, state names, offsets,
// and texts that need escaping.
sim::Scenario EveryValue() {
  // The events below all have offsets, because the loader refuses a timeline that mixes them with
  // delays; WithDelays() covers the other form.
  sim::Scenario s;
  s.name = "every \"value\"";
  s.description = "back\\slash, tab\t, newline\n, \u00fcml\u00e4ut and \U0001F600";
  s.dialup.present = false;
  s.dialup.ready = false;
  s.dialup.connectResult = false;
  s.dialup.disconnectResult = false;
  s.dialup.status = std::nullopt;
  s.dialup.devices = std::nullopt;
  s.dialup.faults = {{"IsReady", sim::Fault::Throw}, {"status.MoveNext", sim::Fault::Garbage}};
  // A null text has to be empty here, as that is how the loader gives it back. The first record
  // has both texts null and numbers at the ends of their range; the second leaves the flags at
  // false.
  s.wlan.status = std::vector<sim::StatusRecord>{{"", "", INT32_MIN, INT32_MAX, -1, true, true},
                                                 {"Caf\u00e9 \"Wi-Fi\"", "wlan0", 2, 1, 78}};
  // The first MAC is null and the second type is merely empty, so the two must stay apart on the
  // way.
  s.wlan.devices = std::vector<sim::DeviceRecord>{{"wlan0", "wlan", "", 2, 1, true}, {"x", "", "aa:bb", 0, 0}};
  s.wlan.faults = {{"devices.GetMac", sim::Fault::Fail}, {"Connect", sim::Fault::None}};
  s.ndis.stateNames = {{-1, "unknown"}, {0, "down"}, {1, "waiting"}, {2, "up"}};
  s.deviceMgr = {false, {{"UnRegisterDeviceMgrEvent", sim::Fault::Throw}}};
  s.sim = {false, "12345678901234567890123", {{"GetIMSI", sim::Fault::Garbage}}};
  s.netinfo = {true, "1234567", {{"GetRegisteredNetwork", sim::Fault::Fail}}};
  // Offsets may repeat but not go back: 0, 0, 15, 2147483647. The delays stay 0, since an event in
  // the text has one timing or the other.
  s.timeline = {
      {0, "ndis", Kind::State, {{"", "v0", 1, 2, 0}, {"", "v1", 0, 2, 0}}, "", false, 0},
      {0, "wlan", Kind::Message, {}, "", true, 0},
      {0, "dialup", Kind::State, {}, "", false, 15},
      {0, "ndis", Kind::Message, {}, "v0 removed (index 7)", false, 2147483647},
  };
  return s;
}

// 3600000 is the largest delay the loader accepts.
sim::Scenario WithDelays() {
  sim::Scenario s;
  s.timeline = {{3600000, "wlan", Kind::Message, {}, "late", false, {}}, {0, "wlan", Kind::State, {}, "", false, {}}};
  return s;
}

// Holds a function rather than a scenario, so each one is built when its test runs. Lambdas
// without captures convert to it.
struct RoundTrip {
  const char* what;
  sim::Scenario (*make)();
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class WrittenScenario : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(WrittenScenario, LoadsBackEqual) {
  const sim::Scenario scenario = GetParam().make();
  EXPECT_EQ(WrittenAndRead(scenario), scenario);
}

// The descriptions contain spaces, so the tests are named by index: 2 is "every value".
INSTANTIATE_TEST_SUITE_P(Cases, WrittenScenario,
                         ::testing::Values(RoundTrip{"defaults", [] { return sim::Scenario{}; }},
                                           RoundTrip{"the built-in scenario", netconnect::host::DefaultScenario},
                                           RoundTrip{"every value", EveryValue}, RoundTrip{"delays", WithDelays}),
                         [](const auto& param) { return std::to_string(param.index); });

TEST(WrittenScenario, EveryShippedFileLoadsBackEqual) {
  for (const auto& entry : std::filesystem::directory_iterator(NC_TEST_SCENARIO_DIR)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    const sim::Scenario scenario = netconnect::host::LoadScenarioFile(entry.path().string());
    EXPECT_EQ(WrittenAndRead(scenario), scenario);
  }
}

// The one value here that does not come back equal: a byte that cannot be UTF-8 is replaced by
// U+FFFD, in UTF-8 the bytes EF BF BD. The space after \xff ends the escape; the "b" of "byte"
// would be read as another hex digit.
TEST(WrittenScenario, TextThatIsNotUtf8StillLoads) {
  sim::Scenario s;
  s.timeline = {{0, "wlan", Kind::Message, {}, "bad \xff byte", false, 0}};
  const sim::Scenario read = WrittenAndRead(s);
  ASSERT_EQ(read.timeline.size(), 1u);
  EXPECT_EQ(read.timeline.front().message, "bad \xef\xbf\xbd byte");
}

}  // namespace
