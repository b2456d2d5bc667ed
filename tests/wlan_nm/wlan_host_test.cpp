// netconnect-host with the Wi-Fi module in the WLAN role, on the NetworkManager mock:
// what devices and status show, how soon watch prints a change made on the bus, and
// the module passing check while events flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "backends/wlan_nm/wlan_facts.h"
#include "tests/backends/host_stream.h"
#include "tests/backends/sanitizer.h"
#include "tests/host/run_host.h"
#include "tests/wlan_nm/wlan_fixture.h"

namespace netconnect::test {
namespace {

const std::string kModule = std::string("wlan=") + NC_TEST_SIBLING_DIR + "/libreal_wlan_nm.so";
// Entries follow the argument order of the fixture's helpers, so 256 in the last place is the
// 0x100 that AddAccessPoint sends for a secured network. HomeNet is open, has a saved connection
// and is active; Cafe is secured and has none, which the connect test depends on.
constexpr const char* kConnectedScene = R"({"scene": {"devices": [["wlan0", 100]],
    "access_points": [["wlan0", "ap_home", "HomeNet", 60, 0], ["wlan0", "ap_cafe", "Cafe", 40, 256]],
    "connections": [["wlan0", "conn_home", "HomeNet"]],
    "active": [["wlan0", "conn_home", "ap_home", "ac_home", 2]]}})";
// Ends in the scene's access point name, so renaming ap_home there means changing this path too.
constexpr const char* kHomeAccessPoint = "/org/freedesktop/NetworkManager/AccessPoint/ap_home";

class WlanHost : public WlanFixture {
 protected:
  void SetUp() override {
    WlanFixture::SetUp();
    // Replaces the mock the base set-up left with one already holding the scene, so the hosts
    // started by the tests find it complete.
    ASSERT_TRUE(RestartMock(kConnectedScene));
  }
};

TEST_F(WlanHost, DevicesAndStatusShowNetworkManagersWifiAndNoSimulatedRow) {
  const HostResult devices = RunHost(NC_TEST_HOST, {"--backend", kModule, "--json", "devices"});
  ASSERT_EQ(devices.exitCode, 0) << devices.err;
  std::vector<nlohmann::json> wlan;
  const auto deviceJson = nlohmann::json::parse(devices.out);
  for (const auto& d : deviceJson.at("devices")) {
    if (d.at("type") == NETCONNECT_DATA::CONNECT_TYPE_WLAN) wlan.push_back(d);
  }
  // Checked with ASSERT because the lines below index the first element.
  ASSERT_EQ(wlan.size(), 1U) << devices.out;
  EXPECT_EQ(wlan[0].at("device"), "wlan0");
  // The expected address comes from nmcli on the same mock rather than from a constant. Terse
  // nmcli output escapes colons with backslashes, hence the pass through TerseFields.
  EXPECT_EQ(wlan[0].at("mac"), TerseFields(Nmcli("-g GENERAL.HWADDR device show wlan0").at(0)).at(0));
  EXPECT_EQ(wlan[0].at("state_name"), "connected");

  const HostResult status = RunHost(NC_TEST_HOST, {"--backend", kModule, "--json", "status"});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  std::vector<std::string> profiles;
  const auto statusJson = nlohmann::json::parse(status.out);
  for (const auto& r : statusJson.at("status")) {
    if (r.at("type") == NETCONNECT_DATA::CONNECT_TYPE_WLAN) profiles.push_back(r.at("profile"));
  }
  // Comparing whole vectors checks the order too: the active HomeNet precedes Cafe although both
  // are listed, and an extra row would fail.
  EXPECT_EQ(profiles, (std::vector<std::string>{"HomeNet", "Cafe"})) << status.out;
}

TEST_F(WlanHost, WatchPrintsASignalChangeMadeOnTheBus) {
  HostStream watch({"--backend", kModule, "watch", "--timeout", "120"});
  // The first change must wait for this line; made any earlier, it could happen before the host is
  // listening and never be printed.
  ASSERT_FALSE(watch.LineWith("Watching events", HostStream::Clock::now() + std::chrono::seconds(15)).empty());
  std::vector<long long> micros;
  for (int i = 0; i < 100; ++i) {
    // Runs from 10 to 89 and wraps: i = 79 gives 89, i = 80 gives 10 again. Neighbouring values
    // always differ, and the first differs from the scene's 60, so every Set is a real change.
    const int strength = 10 + i % 80;
    const auto changed = HostStream::Clock::now();
    ASSERT_EQ(Update(kHomeAccessPoint, "org.freedesktop.NetworkManager.AccessPoint", "Strength", "y", strength), "");
    const std::string line = watch.LineWith("signal=" + std::to_string(strength) + "  device=wlan0  profile=HomeNet",
                                            HostStream::Clock::now() + std::chrono::seconds(10));
    ASSERT_FALSE(line.empty()) << "no watch line for strength " << strength;
    // The clock started before Update, so the figure includes the Set call's own round trip as
    // well as the delivery to the watch output.
    micros.push_back(std::chrono::duration_cast<std::chrono::microseconds>(HostStream::Clock::now() - changed).count());
  }
  std::sort(micros.begin(), micros.end());
  // The figures are printed, not asserted; the only limit is the ten seconds allowed for each
  // line. With 100 sorted samples the median is the one at index 50.
  std::printf("[ measured ] property change on the bus -> watch line, 100 changes: median %.2f ms, worst %.2f ms\n",
              static_cast<double>(micros[micros.size() / 2]) / 1000.0, static_cast<double>(micros.back()) / 1000.0);
}

TEST_F(WlanHost, RealServesWlanFromNetworkManagerAndConnectsByName) {
  const HostResult status = RunHost(NC_TEST_HOST, {"--real", "--json", "status"});
  ASSERT_EQ(status.exitCode, 0) << status.out << status.err;
  const auto json = nlohmann::json::parse(status.out);
  std::vector<std::string> wlan;
  for (const auto& r : json.at("status")) {
    if (r.at("type") == NETCONNECT_DATA::CONNECT_TYPE_WLAN) wlan.push_back(r.at("profile"));
  }
  EXPECT_EQ(wlan, (std::vector<std::string>{"HomeNet", "Cafe"})) << "no simulated row beside NetworkManager's";
  EXPECT_NE(status.err.find(", wlan libreal_wlan_nm.so, "), std::string::npos) << status.err;

  const HostResult down = RunHost(NC_TEST_HOST, {"--real", "disconnect", "--type", "wlan", "--name", "HomeNet"});
  EXPECT_EQ(down.exitCode, 0) << down.out << down.err;
  // Waits for the active list to empty before connecting, so that the later HomeNet:wlan0 entry
  // can only come from the connect command.
  ASSERT_TRUE(Eventually([] { return Nmcli("-t connection show --active").empty(); }));
  const HostResult up = RunHost(NC_TEST_HOST, {"--real", "connect", "--type", "wlan", "--param", "HomeNet"});
  EXPECT_EQ(up.exitCode, 0) << up.out << up.err;
  ASSERT_TRUE(Eventually(
      [] { return Nmcli("-t -f NAME,DEVICE connection show --active") == std::vector<std::string>{"HomeNet:wlan0"}; }));
  // Cafe is secured and the command carries no secret, so the attempt must end with exit code 1
  // and the back-end's own text for that case.
  const HostResult secret = RunHost(NC_TEST_HOST, {"--real", "connect", "--type", "wlan", "--param", "Cafe"});
  EXPECT_EQ(secret.exitCode, 1) << secret.out << secret.err;
  EXPECT_NE(secret.err.find(backends::WlanErrorText(backends::kWlanSecretNeeded)), std::string::npos) << secret.err;
}

TEST_F(WlanHost, TheModulePassesCheckWhileEventsFlow) {
  NC_SKIP_CHECK_UNDER_TSAN();
  std::atomic<bool> done{false};
  std::thread changer([&] {
    // The thread opens its own bus connection, as an sd-bus connection must not be used from two
    // threads at once.
    TestClient own(Bus().Address());
    // The count is only a backstop: at 2 ms or more a turn it lasts at least 200 seconds, and
    // normally `done` ends the loop once the check returns.
    for (int i = 0; i < 100000 && !done; ++i) {
      own.Call(kNmService, kHomeAccessPoint, "org.freedesktop.DBus.Properties", "Set", "ssv",
               "org.freedesktop.NetworkManager.AccessPoint", "Strength", "y", 10 + i % 80);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const HostResult result = RunHost(NC_TEST_HOST, {"check", "--backend", kModule, "--role", "wlan"});
  // Stop and join come before the expectations: destroying a thread that is still joinable would
  // terminate the whole test program.
  done = true;
  changer.join();
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("0 failed"), std::string::npos) << result.out;
  // Without this a check that saw no events could still pass; the missing remark ties the result
  // to the changes made by the thread.
  EXPECT_EQ(result.out.find("delivery was not exercised"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace netconnect::test
