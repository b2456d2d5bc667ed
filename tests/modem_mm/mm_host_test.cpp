// netconnect-host --real on the real ModemManager: the modem roles go to the ModemManager
// modules, which agree with mmcli, unless a modem port is set explicitly.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <thread>

#include "backends/modem/modem_errors.h"
#include "tests/backends/host_stream.h"
#include "tests/backends/sanitizer.h"
#include "tests/host/run_host.h"
#include "tests/modem_mm/mm_daemon.h"

namespace netconnect::test {
namespace {

// Runs the host program against the daemon the fixture provides and holds its output against what
// mmcli says of the same modem. RunReal adds the flags and environment and starts one process per
// command; Json then reads that process's last output line. Some tests also change the modem
// through Peer(), by new signal levels or another network, and look for the change in the host's
// output. The last cases set a port, or watch events as a stream instead of waiting for the
// process to end.
class MmHost : public MmDaemonFixture {};

// Only the last output line is taken as the result. Empty output gives a null value, on which
// ["imsi"] reads as null, so a comparison fails instead of throwing. Text that is not JSON gives a
// discarded value, because exceptions are turned off in parse.
nlohmann::json Json(const HostResult& result) {
  const auto lines = result.OutLines();
  return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines.back(), nullptr, false);
}

// The two flags go ahead of the command, so {"imsi"} becomes --real --json imsi. Without a port
// the variable is still passed, with an empty value.
HostResult RunReal(const std::vector<std::string>& args, const std::string& port = {}) {
  std::vector<std::string> all{"--real", "--json"};
  all.insert(all.end(), args.begin(), args.end());
  return RunHost(NC_TEST_HOST, all,
                 {"NETCONNECT_MODEM_PORT=" + port, "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"});
}

TEST_F(MmHost, RealServesTheModemRolesFromModemManagerAsMmcliShowsThem) {
  // Both snapshots are taken before the host runs, so the comparisons need a modem whose signal
  // and registration hold still until the last one.
  const auto sim = Mmcli("-i 0");
  const auto modem = Mmcli("-m 0");
  const HostResult imsi = RunReal({"imsi"});
  ASSERT_EQ(imsi.exitCode, 0) << imsi.err << imsi.out;
  EXPECT_EQ(Json(imsi)["imsi"], sim.at("sim.properties.imsi"));

  const HostResult roaming = RunReal({"roaming"});
  ASSERT_EQ(roaming.exitCode, 0) << roaming.err << roaming.out;
  EXPECT_EQ(Json(roaming)["network_code"], modem.at("modem.3gpp.operator-code")) << roaming.out;
  EXPECT_EQ(Json(roaming)["home_backend"], "ModemManagerSimPlugin") << roaming.out;
  EXPECT_EQ(Json(roaming)["network_backend"], "ModemManagerNetworkInfoPlugin") << roaming.out;

  const HostResult status = RunReal({"status"});
  ASSERT_EQ(status.exitCode, 0) << status.err << status.out;
  // Rows of other devices are skipped, so without this flag a status with no row for the modem's
  // port would pass unchecked.
  bool found = false;
  // Kept in a named object: before C++23, a range-for over Json(status).at("status") would walk
  // into a temporary already destroyed.
  const nlohmann::json rows = Json(status);
  for (const auto& row : rows.at("status")) {
    if (row.at("device") != modem.at("modem.generic.primary-port")) continue;
    found = true;
    EXPECT_EQ(row.value("backend", ""), "ModemManagerDialUpPlugin") << status.out;
    EXPECT_EQ(row.at("profile"), modem.at("modem.3gpp.operator-name"));
    EXPECT_EQ(row.at("state_name"), modem.at("modem.3gpp.registration-state"));
    // The host prints a number and mmcli a string, so 64 is compared as "64".
    EXPECT_EQ(std::to_string(row.at("signal").get<int>()), modem.at("modem.generic.signal-quality.value"));
  }
  EXPECT_TRUE(found) << status.out;
}

// The modem's signal moves all the while, so the event checks see ModemManager's own events.
TEST_F(MmHost, EveryModemManagerRolePassesCheckWithRealEvents) {
  // Must stay ahead of the thread: returning from the test with the thread unjoined would
  // terminate the process.
  NC_SKIP_CHECK_UNDER_TSAN();
  std::atomic<bool> done{false};
  std::thread moving([&] {
    // Bounded at 600 steps of 50 ms, about 30 seconds of pauses, should the check run long. The
    // level goes 1, 2, 3, 4, 1, so two neighbouring reports always differ.
    for (int i = 0; i < 600 && !done.load(); ++i) {
      Peer().Inject("+CIEV: 2," + std::to_string(1 + i % 4));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const std::string dir = NC_TEST_SIBLING_DIR;
  const HostResult result =
      RunHost(NC_TEST_HOST,
              {"check", "--backend", "dialup=" + dir + "/libreal_mm_dialup.so", "--backend",
               "sim=" + dir + "/libreal_mm_sim.so", "--backend", "netinfo=" + dir + "/libreal_mm_netinfo.so", "--role",
               "dialup", "--role", "sim", "--role", "netinfo"},
              {"NETCONNECT_MODEM_PORT=", "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"});
  // Stopped and joined before the assertions, since a failing ASSERT returns at once and the
  // thread uses this function's locals by reference.
  done = true;
  moving.join();
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  // The leading space keeps "10 failed" from matching.
  EXPECT_NE(result.out.find(" 0 failed"), std::string::npos) << result.out;
  // PASS alone is not enough here: the line must also be free of the "no event arrived" note, so
  // that the check has seen a real event.
  for (const char* check : {"dialup/events", "dialup/no-call-after-unregister", "dialup/register-twice"}) {
    const auto at = result.out.find(std::string("PASS ") + check + ":");
    ASSERT_NE(at, std::string::npos) << check << "\n" << result.out;
    // If the line is the last one and has no newline, the length becomes huge and substr stops at
    // the end of the text.
    const std::string line = result.out.substr(at, result.out.find('\n', at) - at);
    EXPECT_EQ(line.find("no event arrived"), std::string::npos) << line;
  }
  for (const char* role : {"sim/imsi-buffer", "netinfo/network-record"})
    EXPECT_NE(result.out.find(std::string("PASS ") + role), std::string::npos) << result.out;
}

TEST_F(MmHost, ConnectDialupMakesMmcliShowTheBearerConnected) {
  const HostResult connect = RunReal({"connect", "--type", "dialup", "--param", "internet.example", "--wait", "30"});
  EXPECT_EQ(connect.exitCode, 0) << connect.out << connect.err;
  EXPECT_EQ(Json(connect)["outcome"], "connected") << connect.out;
  EXPECT_EQ(MmcliOnceShowing("modem.generic.state", "connected")["modem.generic.state"], "connected");
  // The connecting process has ended by now, so the bearer has to outlive it. The status and
  // disconnect commands below are new processes that find the same call.
  auto bearer = ConnectedBearer();
  EXPECT_EQ(bearer["bearer.status.connected"], "yes") << "mmcli shows no connected bearer";
  EXPECT_EQ(bearer["bearer.properties.apn"], "internet.example");
  const HostResult status = RunReal({"status"});
  EXPECT_NE(status.out.find(R"("state_name":"connected")"), std::string::npos) << status.out;
  const HostResult disconnect = RunReal({"disconnect", "--type", "dialup"});
  EXPECT_EQ(disconnect.exitCode, 0) << disconnect.out << disconnect.err;
  EXPECT_EQ(MmcliOnceShowing("modem.generic.state", "registered")["modem.generic.state"], "registered");
}

TEST_F(MmHost, AnExplicitModemPortLeavesTheModemRolesToTheAtModem) {
  // The path does not exist, so opening it gives ENOENT, the value the expected reason is built
  // from.
  const HostResult status = RunReal({"status"}, "/nonexistent/ttyUSB9");
  EXPECT_EQ(status.out.find("ModemManager"), std::string::npos) << status.out << status.err;
  // The AT modem's own reason for a port that cannot be opened (modem_errors.h): it is the one asked.
  const std::string atModemReason = backends::ModemErrorText(backends::ModemOpenFailed(ENOENT));
  EXPECT_NE((status.out + status.err).find(atModemReason), std::string::npos) << status.out << status.err;
}

TEST_F(MmHost, APortModemManagerHoldsIsRefusedToTheAtModemWithItsReason) {
  const HostResult imsi = RunReal({"imsi"}, Peer().Path());
  EXPECT_NE(imsi.exitCode, 0) << imsi.out << imsi.err;
  const std::string refusal = "ModemManager holds the modem port " + Peer().Path();
  // The role line names both modules' reasons: the AT modem's is the refusal.
  const auto sim = imsi.err.find("sim none (");
  // The refusal is searched for from this position on, so the same text earlier in the error
  // output does not count.
  ASSERT_NE(sim, std::string::npos) << imsi.err;
  EXPECT_NE(imsi.err.find(refusal, sim), std::string::npos) << imsi.err;
  // ModemManager's modem went on unbothered: no AT command of ours reached it.
  EXPECT_EQ(Mmcli("-m 0").at("modem.generic.state"), "registered");
}

// HostStream is given arguments only, so the environment is set in this process before the host
// starts, and it stays set afterwards.
TEST_F(MmHost, WatchPrintsARegistrationChangeMadeAtTheModem) {
  ::setenv("NETCONNECT_DATA_DIR", "/nonexistent/netconnect-test", 1);
  ::unsetenv("NETCONNECT_MODEM_PORT");
  HostStream watch({"--real", "watch", "--timeout", "120"});
  // The network may change only once the host says it is watching; an earlier change could pass
  // before anyone listens for it.
  ASSERT_FALSE(watch.LineWith("Watching events", HostStream::Clock::now() + std::chrono::seconds(15)).empty());
  Peer().SetNetwork({5, "20801", "Gamma Tel", 20});
  // The new network is set first, so that it is in place when these reports arrive. Registration
  // drops to 2 (searching) and then comes up as 5 (roaming).
  for (const char* code : {"+CREG: 2", "+CGREG: 2", "+CREG: 5", "+CGREG: 5"}) Peer().Inject(code);
  EXPECT_FALSE(watch.LineWith("registration: roaming", HostStream::Clock::now() + std::chrono::seconds(20)).empty());
  EXPECT_FALSE(watch.LineWith("Gamma Tel", HostStream::Clock::now() + std::chrono::seconds(20)).empty());
}

}  // namespace
}  // namespace netconnect::test
