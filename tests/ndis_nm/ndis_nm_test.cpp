// The network-interface back-end beside the real NetworkManager, run in a network and
// mount namespace of the test's own: a veth it manages is connected and disconnected
// through NetworkManager (nmcli device says so), the peer it does not manage still
// through rtnetlink.
#include <gtest/gtest.h>
#include <netconnect/utf16_string.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "backends/ndis/ndis_backend.h"
#include "tests/backends/network_namespace.h"
#include "tests/dbus/nmcli.h"
#include "tests/dbus/private_bus.h"
#include "tests/host/run_host.h"

namespace netconnect::test {
namespace {

constexpr const char* kDaemon = "/usr/sbin/NetworkManager";

// NetworkManager without udev or polkit, managing v0 alone, with one connection for it.
constexpr const char* kConfig =
    "[main]\nauth-polkit=false\nplugins=keyfile\nno-auto-default=*\n"
    "[keyfile]\npath=/run/nc-nm/connections\nunmanaged-devices=*,except:interface-name:v0\n"
    "[logging]\nlevel=ERR\n";
constexpr const char* kConnection =
    "[connection]\nid=v0-static\ntype=ethernet\ninterface-name=v0\nautoconnect=false\n"
    "[ipv4]\nmethod=manual\naddress1=10.231.0.1/24\n[ipv6]\nmethod=disabled\n";

// What nmcli says of `device` ("connected", "disconnected", ...), empty when it is not listed.
std::string DeviceState(const std::string& device) {
  for (const auto& line : Nmcli("-t -f DEVICE,STATE device")) {
    const auto fields = TerseFields(line);
    if (fields.size() == 2 && fields[0] == device) return fields[1];
  }
  return {};
}

bool EventuallyState(const std::string& device, const std::string& state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (DeviceState(device) != state) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A private /run and NetworkManager state folder, and /sys read-only so the daemon
// does without udev; empty on success, else what failed.
std::string PrepareMounts() {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return "no private mount namespace";
  }
  if (mount("sysfs", "/sys", "sysfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    return "no read-only sysfs for the namespace";
  }
  for (const char* dir : {"/run", "/var/lib/NetworkManager"}) {
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) return std::string("no folder ") + dir;
    if (mount("tmpfs", dir, "tmpfs", 0, "mode=0755") != 0) return std::string("no tmpfs on ") + dir;
  }
  if (mkdir("/run/nc-nm", 0700) != 0 || mkdir("/run/nc-nm/connections", 0700) != 0) return "no config folder";
  std::ofstream("/run/nc-nm/NetworkManager.conf") << kConfig;
  std::ofstream("/run/nc-nm/connections/v0-static.nmconnection") << kConnection;
  chmod("/run/nc-nm/connections/v0-static.nmconnection", 0600);
  return {};
}

TEST(NdisUnderNetworkManager, AManagedLinkConnectsThroughNetworkManagerAndAnUnmanagedOneThroughRtnetlink) {
  if (access(kDaemon, X_OK) != 0) GTEST_SKIP() << "NetworkManager is not installed";
  NC_IN_NETWORK_NAMESPACE({
    const std::string refused = PrepareMounts();
    ASSERT_TRUE(refused.empty()) << refused;
    PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
    ASSERT_EQ(Ip("link set v1 up"), 0);  // the peer gives v0 its carrier
    Child daemon({kDaemon, "--no-daemon", "--config=/run/nc-nm/NetworkManager.conf"},
                 {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.Address(), "PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    ASSERT_TRUE(EventuallyState("v0", "disconnected")) << "NetworkManager did not take v0: " << DeviceState("v0");

    backends::NdisBackend backend;
    auto v0 = netconnect::FromUtf8("v0");
    ASSERT_TRUE(backend.Connect(v0.data(), NETCONNECT_DATA::CONNECT_TYPE_NDIS)) << backend.GetLastError();
    EXPECT_TRUE(EventuallyState("v0", "connected")) << DeviceState("v0");
    const auto active = Nmcli("-t -f NAME,DEVICE connection show --active");
    EXPECT_NE(std::find(active.begin(), active.end(), "v0-static:v0"), active.end());
    ASSERT_TRUE(backend.Disconnect(v0.c_str()));
    EXPECT_TRUE(EventuallyState("v0", "disconnected")) << DeviceState("v0");

    // The host's one-shot command: its request reaches NetworkManager although it exits at once.
    const HostResult up = RunHost(NC_TEST_HOST, {"--real", "connect", "--type", "ndis", "--param", "v0"});
    EXPECT_EQ(up.exitCode, 0) << up.out << up.err;
    EXPECT_TRUE(EventuallyState("v0", "connected")) << DeviceState("v0");
    const HostResult down = RunHost(NC_TEST_HOST, {"--real", "disconnect", "--type", "ndis", "--name", "v0"});
    EXPECT_EQ(down.exitCode, 0) << down.out << down.err;
    EXPECT_TRUE(EventuallyState("v0", "disconnected")) << DeviceState("v0");

    // v1 is NetworkManager's to ignore: down through rtnetlink, as without it.
    auto v1 = netconnect::FromUtf8("v1");
    ASSERT_TRUE(backend.Disconnect(v1.c_str())) << backend.GetLastError();
    EXPECT_EQ(DeviceState("v1"), "unmanaged");
    EXPECT_EQ(std::system("ip -br link show v1 | grep -q DOWN"), 0);
  });
}

}  // namespace
}  // namespace netconnect::test
