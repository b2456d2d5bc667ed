// The modem roles when ModemManager or the modem fail under them: ModemManager killed in
// the middle of a data call and started again, and the modem dropping off its line.
#include <gtest/gtest.h>
#include <netconnect/utf16_string.h>

#include <algorithm>
#include <iterator>

#include "backends/modem_mm/mm_facts.h"
#include "tests/modem_mm/mm_daemon.h"
#include "tests/modem_mm/mm_role_probes.h"

namespace netconnect::test {
namespace {

using namespace backends;

class MmFaults : public MmDaemonFixture {};

bool ConnectTo(MmDialup& dialup, const std::string& apn) {
  const Utf16String block = FromUtf8(apn);
  return dialup.Connect(const_cast<unsigned short*>(block.c_str()), NETCONNECT_DATA::CONNECT_TYPE_DIALUP);
}

TEST_F(MmFaults, KilledMidCallTellsNoManagerThenResyncsOnceWithoutRepeats) {
  Peer().SetDial(PeerDial::Silent);
  Roles roles;
  RecordingSink sink;
  roles.dialup.RegisterNetConnectEvent(&sink);
  ASSERT_TRUE(ConnectTo(roles.dialup, "internet.example"));
  ASSERT_TRUE(sink.WaitFor("message modem state: connecting", std::chrono::seconds(30))) << Told(sink);
  KillDaemon();
  // The bus answers the call in flight for the daemon that died: no wait for a timeout.
  const std::string outcome = FirstLineStarting(sink, "message connect failed", std::chrono::seconds(8));
  EXPECT_NE(outcome.find(MmErrorText(kMmNoManager)), std::string::npos) << Told(sink);
  EXPECT_EQ(roles.dialup.GetLastError(), kMmNoManager) << Told(sink);
  EXPECT_TRUE(sink.WaitFor("message ModemManager left the system bus")) << Told(sink);
  EXPECT_EQ(roles.dialup.GetConnectStatus(), nullptr);
  EXPECT_FALSE(ConnectTo(roles.dialup, "internet.example"));
  EXPECT_EQ(roles.dialup.GetLastError(), kMmNoManager);

  Peer().SetDial(PeerDial::Connect);
  s_ready = StartDaemon();
  ASSERT_TRUE(s_ready);
  EXPECT_TRUE(sink.WaitFor("message ModemManager is back on the system bus", std::chrono::seconds(10)));
  StatusRow status = StatusOfSet(roles.dialup);
  for (int i = 0; i < 100 && status.state != kDialupHome; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = StatusOfSet(roles.dialup);
  }
  EXPECT_EQ(status.state, kDialupHome);
  EXPECT_EQ(Imsi(roles.sim), Mmcli("-i 0")["sim.properties.imsi"]);
  roles.dialup.UnRegisterNetConnectEvent(&sink);

  const auto lines = sink.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "message ModemManager left the system bus"), 1) << Told(sink);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "message ModemManager is back on the system bus"), 1);
  // A resync that told again what was told before repeats a message.
  std::vector<std::string> messages;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(messages),
               [](const std::string& line) { return line.rfind("message ", 0) == 0; });
  EXPECT_EQ(std::adjacent_find(messages.begin(), messages.end()), messages.end()) << "told twice:\n" << Told(sink);
  // One modem, one record, after the daemon's second life as before.
  INetConnectStatus* set = roles.dialup.GetConnectStatus();
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->MoveFirst());
  EXPECT_FALSE(set->MoveNext());
  set->Release();
}

TEST_F(MmFaults, ModemOffItsLineStaysAsMmcliShowsItAndACallFailsAtOnce) {
  Roles roles;
  RecordingSink sink;
  roles.dialup.RegisterNetConnectEvent(&sink);
  ASSERT_EQ(Imsi(roles.sim), Mmcli("-i 0")["sim.properties.imsi"]);
  // With no device events in its test mode, ModemManager keeps the modem and closes the port.
  Peer().Drop(true);
  EXPECT_EQ(MmcliOnceShowing("modem.generic.state", "registered")["modem.generic.state"], "registered");
  EXPECT_EQ(Imsi(roles.sim), Mmcli("-i 0")["sim.properties.imsi"]);
  EXPECT_EQ(StatusOfSet(roles.dialup).state, kDialupHome);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ConnectTo(roles.dialup, "internet.example"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  const std::string outcome = FirstLineStarting(sink, "message connect failed", std::chrono::seconds(15));
  // ModemManager's own reason: the port it cannot open again.
  EXPECT_NE(outcome.find("(org.freedesktop.ModemManager1.Error.Serial."), std::string::npos) << Told(sink);
  EXPECT_EQ(roles.dialup.GetLastError(), kMmConnectFailed);
  roles.dialup.UnRegisterNetConnectEvent(&sink);
}

}  // namespace
}  // namespace netconnect::test
