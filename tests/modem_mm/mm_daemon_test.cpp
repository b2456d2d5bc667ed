// The modem roles against the real ModemManager driving our scripted modem: the records
// agree with mmcli on the same bus, changes at the modem reach the sinks, and a
// ModemManager that goes away and comes back is followed.
#include "tests/modem_mm/mm_daemon.h"

#include <gtest/gtest.h>
#include <netconnect/utf16_string.h>

#include <algorithm>
#include <chrono>

#include "backends/modem_mm/mm_facts.h"
#include "backends/modem_mm/mm_roles.h"
#include "tests/backends/recording_sink.h"
#include "tests/modem_mm/mm_role_probes.h"

namespace netconnect::test {
namespace {

using namespace backends;

struct NetworkCase {
  const char* name;
  PeerNetwork network;
  const char* registration;  // as mmcli shows it
  // The state expected in the dial-up record; home and roaming also select the checks for a
  // registered modem.
  int state;
};

class MmDaemonNetworks : public MmDaemonFixture, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(MmDaemonNetworks, RecordsAgreeWithMmcli) {
  const NetworkCase& c = GetParam();
  Peer().SetNetwork(c.network);
  // The peer must hold the new network before the change is announced, because ModemManager reacts
  // by asking for it.
  Announce(c.network.registration);
  auto modem = MmcliOnceShowing("modem.3gpp.registration-state", c.registration);
  const bool registered = c.state == kDialupHome || c.state == kDialupRoaming;
  // The registration can show before the operator has been read, so the name is waited for as
  // well. `modem` is replaced by this later view, which the comparisons below use.
  if (registered) modem = MmcliOnceShowing("modem.3gpp.operator-name", c.network.name);
  ASSERT_EQ(modem["modem.3gpp.registration-state"], c.registration);

  Roles roles;
  EXPECT_EQ(Imsi(roles.sim), Mmcli("-i 0")["sim.properties.imsi"]);
  // Our copy follows ModemManager's signals: bounded wait for it to catch up with mmcli.
  StatusRow status = StatusOfSet(roles.dialup);
  // At most 100 waits of 50 ms, about five seconds; the checks after the loop report a record that
  // never caught up.
  for (int i = 0; i < 100 && status.state != c.state; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = StatusOfSet(roles.dialup);
  }
  EXPECT_EQ(status.state, c.state);
  EXPECT_EQ(status.device, modem["modem.generic.primary-port"]);
  EXPECT_EQ(std::to_string(status.signal), modem["modem.generic.signal-quality.value"]);
  if (registered) {
    EXPECT_EQ(Code(roles.network), modem["modem.3gpp.operator-code"]);
    EXPECT_EQ(roles.network.GetLastError(), kMmOk);
    EXPECT_EQ(status.profile, modem["modem.3gpp.operator-name"]);
    EXPECT_TRUE(roles.dialup.IsReady());
  } else {
    // Without a registration the code is empty and the error says why, so a caller can tell this
    // from a missing modem or a locked SIM.
    EXPECT_EQ(Code(roles.network), "");
    EXPECT_EQ(roles.network.GetLastError(), kMmNotRegistered);
    EXPECT_FALSE(roles.dialup.IsReady());
  }
  const DeviceRow device = DeviceOfSet(roles.dialup);
  EXPECT_EQ(device.device, modem["modem.generic.manufacturer"] + " " + modem["modem.generic.model"]);
  // The `mac` field is expected to carry the modem's equipment identifier.
  EXPECT_EQ(device.mac, modem["modem.generic.equipment-identifier"]);
  const std::string technology = modem["modem.generic.access-technologies"];
  // mmcli prints "--" for a value it does not have, which leaves plain "wwan"; with a technology
  // such as umts the type is "wwan/umts".
  EXPECT_EQ(device.deviceType, technology == "--" ? "wwan" : "wwan/" + technology);
}

// The fourth number of each network is its csq; signalLevel keeps its default of 3. The
// unregistered case has no operator name, so the test does not wait for one.
INSTANTIATE_TEST_SUITE_P(
    Cases, MmDaemonNetworks,
    ::testing::Values(NetworkCase{"home", {1, "26201", "Alpha Mobile", 20}, "home", kDialupHome},
                      NetworkCase{"national_roaming", {5, "26202", "Beta Net", 14}, "roaming", kDialupRoaming},
                      NetworkCase{"foreign", {5, "20801", "Gamma Tel", 25}, "roaming", kDialupRoaming},
                      NetworkCase{"not_registered", {0, "", "", 10}, "idle", kDialupIdle}),
    [](const auto& param) { return std::string(param.param.name); });

class MmDaemon : public MmDaemonFixture {};

TEST_F(MmDaemon, RegistrationChangeAtTheModemReachesTheSink) {
  // Settled at home before the sink is registered, so that the roaming messages it hears come from
  // the change made below.
  Peer().SetNetwork({});
  Announce(1);
  ASSERT_EQ(MmcliOnceShowing("modem.3gpp.registration-state", "home")["modem.3gpp.registration-state"], "home");
  Roles roles;
  RecordingSink sink;
  roles.dialup.RegisterNetConnectEvent(&sink);
  Peer().SetNetwork({5, "20801", "Gamma Tel", 20});
  Announce(5);
  EXPECT_TRUE(sink.WaitFor("message registration: roaming", std::chrono::seconds(15)));
  const std::string port = Peer().Path();
  EXPECT_TRUE(sink.WaitFor("state " + port + " 3 " + std::to_string(NETCONNECT_DATA::CONNECT_TYPE_DIALUP),
                           std::chrono::seconds(15)));
  EXPECT_TRUE(sink.WaitFor("message operator: Gamma Tel (20801)", std::chrono::seconds(15)));
  // The sink is declared after the roles and so destroyed before them; it has to be unregistered
  // while it still exists.
  roles.dialup.UnRegisterNetConnectEvent(&sink);
}

// ModemManager asks the signal only every 30 s; the modem's own +CIEV push is read at once.
TEST_F(MmDaemon, SignalPushedByTheModemReachesTheRecordBeforeThePoll) {
  Roles roles;
  RecordingSink sink;
  roles.dialup.RegisterNetConnectEvent(&sink);
  // Kept to show that the record really moved to the new signal and did not hold it from the
  // start.
  const int before = StatusOfSet(roles.dialup).signal;
  PeerNetwork weak;
  weak.signalLevel = 1;
  // Set before the push, so that a later AT+CIND? also answers level 1 and does not undo what the
  // push said.
  Peer().SetNetwork(weak);
  // Counted before the push, so that one more line means something was told after it.
  const std::size_t told = sink.Count();
  ASSERT_TRUE(Peer().Inject("+CIEV: 2,1"));
  // ModemManager's own scale for the indicator: level 1 of 0..5 is what it shows.
  const std::string shown =
      MmcliOnceShowing("modem.generic.signal-quality.value", "20")["modem.generic.signal-quality.value"];
  EXPECT_EQ(shown, "20");
  StatusRow status = StatusOfSet(roles.dialup);
  for (int i = 0; i < 100 && std::to_string(status.signal) != shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = StatusOfSet(roles.dialup);
  }
  EXPECT_NE(before, status.signal);
  EXPECT_EQ(std::to_string(status.signal), shown);
  EXPECT_TRUE(sink.WaitForCount(told + 1, std::chrono::seconds(5))) << Told(sink);
  roles.dialup.UnRegisterNetConnectEvent(&sink);
}

TEST_F(MmDaemon, ModemManagerGoneAndBackIsToldOnceAndAnsweredMeanwhile) {
  Roles roles;
  RecordingSink sink;
  roles.dialup.RegisterNetConnectEvent(&sink);
  ASSERT_FALSE(Imsi(roles.sim).empty());
  // Returns only after waiting for the service name to leave the bus, so the calls below are made
  // with no ModemManager there.
  StopDaemon();
  EXPECT_TRUE(sink.WaitFor("message ModemManager left the system bus"));
  EXPECT_EQ(Imsi(roles.sim), "");
  EXPECT_EQ(roles.sim.GetLastError(), kMmNoManager);
  EXPECT_EQ(roles.dialup.GetConnectStatus(), nullptr);
  EXPECT_EQ(roles.dialup.GetLastError(), kMmNoManager);
  ASSERT_TRUE(StartDaemon());
  s_ready = true;
  EXPECT_TRUE(sink.WaitFor("message ModemManager is back on the system bus", std::chrono::seconds(10)));
  // The name returns to the bus before the modem has been set up and its SIM read, so the IMSI is
  // polled for up to about five seconds.
  for (int i = 0; i < 100 && Imsi(roles.sim).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Imsi(roles.sim), Mmcli("-i 0")["sim.properties.imsi"]);
  roles.dialup.UnRegisterNetConnectEvent(&sink);
  // The whole log is counted, because WaitFor alone would not notice a message told twice.
  const auto lines = sink.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "message ModemManager left the system bus"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "message ModemManager is back on the system bus"), 1);
}

struct ConnectCase {
  const char* name;
  bool authorised;      // what polkit answers ModemManager
  PeerDial dial;        // what the modem answers the dial
  // Searched for inside that message, so a part of its text is enough.
  const char* outcome;  // the first message told after Connect
  int error;            // GetLastError once the outcome has arrived
};

class MmDaemonConnect : public MmDaemon, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(MmDaemonConnect, AnswersAtOnceAndTellsTheOutcomeWithoutThePassword) {
  const ConnectCase& c = GetParam();
  SetAuthorised(c.authorised);
  Peer().SetDial(c.dial);
  Roles roles;
  RecordingSink sink;
  roles.dialup.RegisterNetConnectEvent(&sink);
  const Utf16String block = FromUtf8("internet.example\nuser\nsecret-password");
  // True means only that the attempt was accepted, even in the cases that fail later; the outcome
  // comes through the sink. The cast is needed because Connect takes a pointer to non-const
  // characters.
  EXPECT_TRUE(roles.dialup.Connect(const_cast<unsigned short*>(block.c_str()), NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
  // This prefix fits both "message connected" and "message connect failed", so one wait serves
  // success and failure.
  const std::string outcome = FirstLineStarting(sink, "message connect");
  EXPECT_NE(outcome.find(c.outcome), std::string::npos) << Told(sink);
  EXPECT_EQ(roles.dialup.GetLastError(), c.error) << Told(sink);
  // Checks every line told so far, not just the outcome, since an error text could carry the
  // password as well.
  for (const auto& line : sink.Lines()) EXPECT_EQ(line.find("secret-password"), std::string::npos) << line;
  if (c.error == kMmOk) {
    // mmcli shows the bearer connected with our APN; the record says connected.
    auto bearer = ConnectedBearer();
    EXPECT_EQ(bearer["bearer.status.connected"], "yes") << Told(sink);
    EXPECT_EQ(bearer["bearer.properties.apn"], "internet.example");
    EXPECT_EQ(Mmcli("-m 0").at("modem.generic.state"), "connected");
    EXPECT_TRUE(sink.WaitFor("state " + Peer().Path() + " " + std::to_string(kDialupConnected) + " " +
                                 std::to_string(NETCONNECT_DATA::CONNECT_TYPE_DIALUP),
                             std::chrono::seconds(15)))
        << Told(sink);
    EXPECT_TRUE(roles.dialup.Disconnect(nullptr));
    EXPECT_TRUE(sink.WaitFor("message disconnected", std::chrono::seconds(30))) << Told(sink);
    // Waits until the modem is back to registered, so the connection is really down before the
    // test goes on.
    EXPECT_EQ(MmcliOnceShowing("modem.generic.state", "registered")["modem.generic.state"], "registered");
  }
  // A block without its third line, the password, is rejected by the call itself. This runs in
  // every case, so the error is the same when polkit refuses.
  const Utf16String twoLines = FromUtf8("apn\nuser");
  EXPECT_FALSE(
      roles.dialup.Connect(const_cast<unsigned short*>(twoLines.c_str()), NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
  EXPECT_EQ(roles.dialup.GetLastError(), kMmBadParameter);
  roles.dialup.UnRegisterNetConnectEvent(&sink);
}

// The no_carrier text stops after "Error." so that any error name of ModemManager's fits. The
// refused case keeps a modem that would connect, so its failure comes from the authorisation
// alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, MmDaemonConnect,
    ::testing::Values(ConnectCase{"connected", true, PeerDial::Connect, "message connected", kMmOk},
                      ConnectCase{"no_carrier", true, PeerDial::NoCarrier,
                                  "connect failed: the data call failed (org.freedesktop.ModemManager1.Error.",
                                  kMmConnectFailed},
                      ConnectCase{"refused_by_polkit", false, PeerDial::Connect,
                                  "(org.freedesktop.ModemManager1.Error.Core.Unauthorized)", kMmNotAuthorised}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MmDaemon, LockedSimIsToldByEveryRoleAsMmcliShowsIt) {
  // Set before the restart, because the SIM's lock is read while ModemManager sets the modem up.
  // StartDaemon counts a locked modem as started.
  Peer().SetPin("SIM PIN");
  const bool started = StartDaemon();
  // Put back before the assertion, which would otherwise leave the peer locked for later tests
  // when it fails.
  Peer().SetPin("READY");
  ASSERT_TRUE(started);
  EXPECT_EQ(Mmcli("-m 0")["modem.generic.state"], "locked");
  {
    // The roles live only in this block, so they are gone before the daemon is restarted below.
    Roles roles;
    EXPECT_EQ(Imsi(roles.sim), "");
    EXPECT_EQ(roles.sim.GetLastError(), kMmSimLocked);
    EXPECT_EQ(Code(roles.network), "");
    EXPECT_EQ(roles.network.GetLastError(), kMmSimLocked);
    // The dial-up role still gives a record for a locked modem; it says idle.
    EXPECT_EQ(StatusOfSet(roles.dialup).state, kDialupIdle);
  }
  // The running daemon still holds the modem as locked, and TearDown does not restart one that is
  // running, so the unlocked SIM needs a fresh start here.
  s_ready = StartDaemon();
  ASSERT_TRUE(s_ready);
}

}  // namespace
}  // namespace netconnect::test
