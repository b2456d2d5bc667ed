// EnumNextHandle over merged sets of the simulated back-ends: what lands in the flat
// records (texts cut to 255, 63 or 15 units, null or empty texts as zero fields,
// numbers unchanged, nothing left of an earlier fill), in which order the set is
// asked, and that the device list's unguarded GetMac lets an exception through.
#include <gtest/gtest.h>
#include <netconnect/netconnect.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/CNetConnectServiceImpl.h"
#include "tests/support/service_fixture.h"
#include "tests/support/sim_platform.h"

namespace {

using netconnect::test::SimPlatform;
constexpr auto kStatus = NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS;
constexpr auto kDevice = NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE;

// Counts the units before the terminator. Taking the field by reference to array keeps its size N,
// so the scan ends at N even without a terminator, and a result equal to N would show an
// unterminated text.
template <std::size_t N>
std::size_t Length(const unsigned short (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return n;
}

// Checks every unit from the given index to the end of the field, because a terminator at the
// front can hide remains of an earlier fill behind it. With an index of N or more the loop does
// not run and the answer is true.
template <std::size_t N>
bool ZeroFrom(const unsigned short (&field)[N], std::size_t from) {
  for (std::size_t i = from; i < N; ++i) {
    if (field[i] != 0) return false;
  }
  return true;
}

class FlatRecords : public netconnect::test::ServiceTest {
 protected:
  // Only the WLAN back-end, so every record comes from one set.
  void Start(netconnect::sim::Scenario scenario) {
    scenario.dialup.present = false;
    scenario.ndis.present = false;
    // The qualified name is needed: this Start hides the fixture's, and a plain call would call
    // itself again.
    ServiceTest::Start(std::move(scenario));
  }
  // Saves and initialises a merged set as a handle; the table owns it from here on.
  template <typename Set>
  Set* Begin(Set* set, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind) {
    // EXPECT is used because the helper returns a value and the ASSERT macros need a void
    // function. A null set is therefore reported, but the steps below still run.
    EXPECT_NE(set, nullptr);
    service->SaveHandle(set, kind);
    EXPECT_TRUE(service->EnumInitHandle(set, kind));
    // Clearing comes last, so the traces compared in the tests begin with the first EnumNextHandle
    // and leave out what was recorded while the set was made, saved and initialised.
    SimPlatform::ClearCalls();
    return set;
  }
};

TEST_F(FlatRecords, StatusFieldsAreCutZeroedAndCopied) {
  netconnect::sim::Scenario s;
  // The first record tests the limit from both sides: 300 units lose 45, while 255 units just fit.
  // The second has no text at all, so anything the first fill left behind would show.
  s.wlan.status = std::vector<netconnect::sim::StatusRecord>{
      {std::string(300, 'p'), std::string(255, 'd'), 3, 1, -5},
      {"", "", NETCONNECT_STATE_NONE, 7, 0, /*nullProfile=*/true},
  };
  Start(s);
  auto* set = Begin(service->GetConnectStatus(), kStatus);

  _ST_NETCONNECT_STATUS record;
  ASSERT_EQ(service->EnumNextHandle(set, kStatus, &record), ENUM_NEXT_OK);
  EXPECT_EQ(Length(record.szProfileName), 255u) << "300 units are cut to 255";
  EXPECT_EQ(Length(record.szDeviceName), 255u) << "exactly 255 units are copied whole";
  // Index 254 is the last unit the cut keeps, so the text really runs up to the limit and comes
  // from the profile name, not from the device name's 'd' units.
  EXPECT_EQ(record.szProfileName[254], 'p');
  EXPECT_EQ(record.nConnectState, 3);
  EXPECT_EQ(record.nConnectType, 1);
  EXPECT_EQ(record.nSignalStrength, -5);

  // The same buffer again: nothing of the first fill is left.
  ASSERT_EQ(service->EnumNextHandle(set, kStatus, &record), ENUM_NEXT_OK);
  EXPECT_TRUE(ZeroFrom(record.szProfileName, 0)) << "null profile";
  EXPECT_TRUE(ZeroFrom(record.szDeviceName, 0)) << "empty device name";
  EXPECT_EQ(record.nConnectState, NETCONNECT_STATE_NONE) << "a record without state is still delivered";
  EXPECT_EQ(record.nConnectType, 7);
  EXPECT_EQ(record.nSignalStrength, 0);
  EXPECT_TRUE(service->CloseHandle(set));
}

TEST_F(FlatRecords, DeviceFieldsAreCutZeroedAndCopied) {
  netconnect::sim::Scenario s;
  // The first record's name fits, while its type and MAC are one unit too long each. Each text of
  // the second record is shorter than the one before it, so the fields must be cleared behind the
  // new text.
  s.wlan.devices = std::vector<netconnect::sim::DeviceRecord>{
      {std::string(10, 'n'), std::string(16, 't'), std::string(64, 'm'), 2, 1},
      {"short", "WLAN", "", 4, 2, /*nullMac=*/true},
  };
  Start(s);
  auto* set = Begin(service->GetDeviceList(), kDevice);

  _ST_NETCONNECT_DEVICE record;
  ASSERT_EQ(service->EnumNextHandle(set, kDevice, &record), ENUM_NEXT_OK);
  EXPECT_EQ(Length(record.szDeviceName), 10u);
  EXPECT_EQ(Length(record.szDeviceType), 15u) << "16 units are cut to 15";
  EXPECT_EQ(Length(record.szMac), 63u) << "64 units are cut to 63";
  EXPECT_EQ(record.nConnectState, 2);
  EXPECT_EQ(record.nConnectType, 1);

  ASSERT_EQ(service->EnumNextHandle(set, kDevice, &record), ENUM_NEXT_OK);
  EXPECT_EQ(Length(record.szDeviceName), 5u);
  // The first fill put 10 units here and "short" covers 5, so units 5 to 9 would still hold 'n' if
  // only a terminator were written.
  EXPECT_TRUE(ZeroFrom(record.szDeviceName, 5));
  EXPECT_TRUE(ZeroFrom(record.szDeviceType, 4));
  EXPECT_TRUE(ZeroFrom(record.szMac, 0)) << "null MAC";
  EXPECT_EQ(record.nConnectState, 4);
  EXPECT_EQ(record.nConnectType, 2);
  EXPECT_TRUE(service->CloseHandle(set));
}

TEST_F(FlatRecords, TheSetIsAskedInTheRecordsFillOrder) {
  netconnect::sim::Scenario s;
  s.wlan.status = std::vector<netconnect::sim::StatusRecord>{{"Office", "Adapter", 2, 1, 70}};
  s.wlan.devices = std::vector<netconnect::sim::DeviceRecord>{{"Adapter", "WLAN", "00:11", 2, 1}};
  Start(s);

  auto* status = Begin(service->GetConnectStatus(), kStatus);
  _ST_NETCONNECT_STATUS statusRecord;
  ASSERT_EQ(service->EnumNextHandle(status, kStatus, &statusRecord), ENUM_NEXT_OK);
  // The whole trace is compared, so an extra, missing or swapped call fails. MoveNext belongs to
  // the same EnumNextHandle call as the getters: the set already moves on once a record is copied,
  // which is how the end of a walk is known before the next call.
  EXPECT_EQ(SimPlatform::Calls("wlan"),
            (std::vector<std::string>{"status.MoveFirst()", "status.GetConnectState()", "status.GetConnectType()",
                                      "status.GetSignalStrength()", "status.GetDeviceName()", "status.GetProfileName()",
                                      "status.MoveNext()"}));
  EXPECT_TRUE(service->CloseHandle(status));

  // Begin clears the trace again, so nothing of the status walk or of its closing appears in the
  // device trace.
  auto* devices = Begin(service->GetDeviceList(), kDevice);
  _ST_NETCONNECT_DEVICE deviceRecord;
  ASSERT_EQ(service->EnumNextHandle(devices, kDevice, &deviceRecord), ENUM_NEXT_OK);
  EXPECT_EQ(SimPlatform::Calls("wlan"),
            (std::vector<std::string>{"devices.MoveFirst()", "devices.GetConnectState()", "devices.GetConnectType()",
                                      "devices.GetDeviceName()", "devices.GetDeviceType()", "devices.GetMac()",
                                      "devices.MoveNext()"}));
  EXPECT_TRUE(service->CloseHandle(devices));
}

TEST_F(FlatRecords, AThrowingMacReachesTheCallerAndTheHandleStillCloses) {
  netconnect::sim::Scenario s;
  s.wlan.devices = std::vector<netconnect::sim::DeviceRecord>{{"Adapter", "WLAN", "00:11", 2, 1}};
  s.wlan.faults["devices.GetMac"] = netconnect::sim::Fault::Throw;
  Start(s);
  auto* devices = Begin(service->GetDeviceList(), kDevice);
  _ST_NETCONNECT_DEVICE record;
  // GetMac is the last getter in the fill order, so other fields may already be written when it
  // throws. The record's contents are therefore not checked.
  EXPECT_THROW(service->EnumNextHandle(devices, kDevice, &record), std::runtime_error);
  EXPECT_TRUE(service->CloseHandle(devices));
  // Release is the last thing asked of the set, so the failed fill did not keep CloseHandle from
  // reaching it.
  EXPECT_EQ(SimPlatform::Calls("wlan").back(), "devices.Release()");
}

}  // namespace
