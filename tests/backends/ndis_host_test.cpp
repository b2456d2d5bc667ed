// netconnect-host --real on the links of a namespace: what `devices` lists, and how soon
// `watch` prints a link change made beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netconnect/netconnect_types.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/backends/host_stream.h"
#include "tests/backends/network_namespace.h"
#include "tests/backends/sanitizer.h"
#include "tests/host/run_host.h"

namespace netconnect::test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(RealHost, DevicesListsBothVethEndsWithTheirMacs) {
  NC_IN_NETWORK_NAMESPACE({
    const HostResult result = RunHost(NC_TEST_HOST, {"--real", "--json", "devices"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    std::map<std::string, std::string> macs;
    for (const auto& device : json.at("devices")) {
      if (device.at("type") != NETCONNECT_DATA::CONNECT_TYPE_NDIS) continue;
      macs[device.at("device")] = device.at("mac");
      EXPECT_EQ(device.at("state_name"), "down") << device;
    }
    const HostResult ip = RunHost("/bin/sh", {"-c", "ip -br link show v0; ip -br link show v1"});
    ASSERT_EQ(macs.size(), 2u) << result.out;
    for (const auto& [name, mac] : macs) {
      EXPECT_NE(ip.out.find(name + "@"), std::string::npos) << ip.out;
      EXPECT_NE(ip.out.find(" " + mac + " "), std::string::npos) << name << " " << mac << " in\n" << ip.out;
    }
  });
}

TEST(RealHost, ConnectAndDisconnectNameTheLinkAndSayWhyTheyFail) {
  NC_IN_NETWORK_NAMESPACE({
    const HostResult up = RunHost(NC_TEST_HOST, {"--real", "connect", "--type", "ndis", "--param", "v0"});
    EXPECT_EQ(up.exitCode, 0) << up.out << up.err;
    EXPECT_NE(RunHost("/bin/sh", {"-c", "ip -br link show v0"}).out.find(",UP"), std::string::npos);
    const HostResult down = RunHost(NC_TEST_HOST, {"--real", "disconnect", "--type", "ndis", "--name", "v0"});
    EXPECT_EQ(down.exitCode, 0) << down.out << down.err;
    const HostResult missing = RunHost(NC_TEST_HOST, {"--real", "connect", "--type", "ndis", "--param", "nope0"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no interface of that name"), std::string::npos) << missing.err;
    // Without CAP_NET_ADMIN: util-linux's setpriv drops to an unprivileged user for the run.
    if (access("/usr/bin/setpriv", X_OK) != 0) return;  // the back-end's own test covers it then
    const HostResult refused =
        RunHost("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", NC_TEST_HOST, "--real",
                                     "connect", "--type", "ndis", "--param", "v0"});
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("CAP_NET_ADMIN"), std::string::npos) << refused.err;
  });
}

TEST(RealHost, WatchPrintsALinkChangeMadeBesideIt) {
  NC_IN_NETWORK_NAMESPACE({
    HostStream watch({"--real", "watch", "--timeout", "20"});
    ASSERT_FALSE(watch.LineWith("Watching events", Clock::now() + std::chrono::seconds(10)).empty());
    const auto changed = Clock::now();
    ASSERT_EQ(Ip("link set v0 up"), 0);
    const std::string line = watch.LineWith("device=v0", Clock::now() + std::chrono::seconds(5));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - changed);
    ASSERT_FALSE(line.empty()) << "no event for v0";
    EXPECT_NE(line.find("state=1"), std::string::npos) << line;
    // The goal is 100 ms; the bound is generous for a loaded machine under sanitizers.
    EXPECT_LT(elapsed.count(), 1500) << line;
    std::printf("[ measured ] ip link set v0 up -> watch line in %lld ms (goal 100 ms, includes running ip)\n",
                static_cast<long long>(elapsed.count()));
  });
}

TEST(RealHost, TheNdisBackEndPassesCheckWhileItsLinkFlaps) {
  NC_SKIP_CHECK_UNDER_TSAN();
  NC_IN_NETWORK_NAMESPACE({
    // Events must flow for the delivery checks to examine anything.
    std::atomic<bool> done{false};
    std::thread flapper([&] {
      for (int i = 0; i < 5000 && !done; ++i) Ip(i % 2 == 0 ? "link set v0 up" : "link set v0 down");
    });
    const HostResult result = RunHost(
        NC_TEST_HOST,
        {"check", "--backend", std::string("ndis=") + NC_TEST_SIBLING_DIR + "/libreal_ndis.so", "--role", "ndis"});
    done = true;
    flapper.join();
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("0 failed"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("delivery was not exercised"), std::string::npos) << result.out;
  });
}

}  // namespace
}  // namespace netconnect::test
