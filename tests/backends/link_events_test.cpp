// The network-interface back-end's events under real conditions: floods that overflow
// the receive buffer, flap runs, renames, messages that change no state, a refused
// subscription. Links live in a namespace of the test's own.
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "backends/ndis/link_monitor.h"
#include "backends/ndis/link_state.h"
#include "backends/ndis/ndis_backend.h"
#include "tests/backends/link_probe.h"
#include "tests/backends/network_namespace.h"
#include "tests/backends/recording_sink.h"

namespace netconnect::test {
namespace {

using netconnect::backends::kNdisDown;
using netconnect::backends::kNdisUp;
using netconnect::backends::kNdisWaiting;
using netconnect::backends::LinkMonitor;
using netconnect::backends::NdisBackend;
using namespace std::chrono_literals;

std::string StateLine(const std::string& name, int state) {
  return "state " + name + " " + std::to_string(state) + " 2";
}

bool IsStateOf(const std::string& line, const std::string& name) { return line.rfind("state " + name + " ", 0) == 0; }

// The state of the last event that named the link; -2 when none did.
int LastReported(const std::vector<std::string>& lines, const std::string& name) {
  const auto it = std::find_if(lines.rbegin(), lines.rend(), [&](const auto& line) { return IsStateOf(line, name); });
  return it == lines.rend() ? -2 : std::stoi(it->substr(7 + name.size()));
}

// Polls, bounded, until the last reported state of each link equals `ip link`'s (the
// kernel settles an operational state up to a second after the change behind it).
bool LastReportedMatchesIp(const RecordingSink& sink, const std::vector<std::string>& names) {
  for (int i = 0; i < 500; ++i) {
    const auto lines = sink.Lines();
    if (std::all_of(names.begin(), names.end(),
                    [&](const std::string& name) { return LastReported(lines, name) == IpLinkState(name); })) {
      return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Polls, bounded, until `ip link` shows the link in `state`: up to then a link brought up
// may still show the operational state its last down left (the kernel's link watch has not
// run), and the back-end's dump would agree with that passing state.
bool IpShows(const std::string& name, int state) {
  for (int i = 0; i < 500; ++i) {
    if (IpLinkState(name) == state) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// A veth pair added after the changes under test: its arrival shows the monitor has read
// everything the kernel queued before it.
bool Mark(RecordingSink& sink, int n) {
  const std::string name = "mk" + std::to_string(n);
  return AddVethPair(name.c_str(), ("mp" + std::to_string(n)).c_str()) && sink.WaitFor(Arrival(name), 10s);
}

// A back-end followed by a sink for the whole scope.
template <typename Sink>
struct Followed {
  Followed() { backend.RegisterNetConnectEvent(&sink); }
  ~Followed() { backend.UnRegisterNetConnectEvent(&sink); }
  Followed(const Followed&) = delete;
  Followed& operator=(const Followed&) = delete;
  // Sets the link up or down and waits for the state that follows.
  bool Set(const std::string& name, bool up, int state) {
    return Ip("link set " + name + (up ? " up" : " down")) == 0 && sink.WaitFor(StateLine(name, state));
  }
  NdisBackend backend;
  Sink sink;
};

// A sink that stops its caller while closed: the monitor's thread then reads nothing.
class GatedSink : public RecordingSink {
 public:
  GatedSink() {
    OnCall([this] {
      std::unique_lock lock(m_gateMutex);
      m_gateChanged.wait_for(lock, 60s, [this] { return m_open; });
    });
  }
  void Close() { SetOpen(false); }
  void Open() { SetOpen(true); }

 private:
  void SetOpen(bool open) {
    {
      std::lock_guard lock(m_gateMutex);
      m_open = open;
    }
    m_gateChanged.notify_all();
  }
  std::mutex m_gateMutex;
  std::condition_variable m_gateChanged;
  bool m_open = true;
};

struct OverflowCase {
  const char* label;
  bool endUp;  // the run's last command brings v0 up rather than down
};

TEST(LinkEvents, AfterAnOverflowTheLastStateOfEachLinkIsTheKernels) {
  for (const OverflowCase c : {OverflowCase{"ending down", false}, OverflowCase{"ending up", true}}) {
    SCOPED_TRACE(c.label);
    NC_IN_NETWORK_NAMESPACE({
      // A pair nothing touches: a resync must not report it again.
      ASSERT_TRUE(AddVethPair("q0", "q1"));
      Followed<GatedSink> followed;
      auto& sink = followed.sink;
      ASSERT_TRUE(followed.Set("v1", true, 1));
      // v0 reported up before the gate closes: ending down then differs from what the
      // back-end last said, whichever link's event the gate happens to stop.
      ASSERT_TRUE(followed.Set("v0", true, 2));
      // 3,000 flaps queue far more than even a 2 MiB buffer holds while the reader stands still.
      auto commands = Flaps("v0", 3000);
      if (c.endUp) commands.emplace_back("link set v0 up");
      sink.Close();
      ASSERT_EQ(IpBatch(commands), 0);
      // The kernel settles first, so what the back-end ends on is the kernel's last word.
      const int v0Last = c.endUp ? kNdisUp : kNdisDown;
      ASSERT_TRUE(IpShows("v0", v0Last));
      ASSERT_TRUE(IpShows("v1", c.endUp ? kNdisUp : kNdisWaiting));
      sink.Open();
      ASSERT_TRUE(Mark(sink, 0));
      EXPECT_TRUE(LastReportedMatchesIp(sink, {"v0", "v1"}))
          << "v0 last reported " << LastReported(sink.Lines(), "v0") << ", ip says " << IpLinkState("v0");
      const auto lines = sink.Lines();
      EXPECT_EQ(LastReported(lines, "v0"), v0Last);
      EXPECT_EQ(
          std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.find(" q") != std::string::npos; }), 0)
          << "links that did not change are not reported";
    });
  }
}

TEST(LinkEvents, AFlapRunMakesOneEventPerRealTransition) {
  NC_IN_NETWORK_NAMESPACE({
    Followed<RecordingSink> followed;
    auto& sink = followed.sink;
    ASSERT_TRUE(followed.Set("v1", true, 1));
    LinkMessageLog log;
    ASSERT_TRUE(log.Bound());
    // In chunks the reader keeps up with, so no overflow hides a duplicate or a loss.
    for (int chunk = 0; chunk < 40; ++chunk) {
      ASSERT_EQ(IpBatch(Flaps("v0", 25)), 0);
      EXPECT_TRUE(followed.backend.IsReady());
      log.Take();
    }
    ASSERT_TRUE(Mark(sink, 0));
    log.Take();
    ASSERT_FALSE(log.Overflowed());
    const auto lines = sink.Lines();
    const auto v0 = std::count_if(lines.begin(), lines.end(), [](const auto& l) { return IsStateOf(l, "v0"); });
    const int transitions = log.Transitions("v0", netconnect::backends::kNdisDown);
    EXPECT_GE(transitions, 2000) << "every up and every down changes the state";
    EXPECT_EQ(v0, transitions);
    int last = netconnect::backends::kNdisDown;
    int repeats = 0;
    for (const auto& line : lines) {
      if (!IsStateOf(line, "v0")) continue;
      const int state = LastReported({line}, "v0");
      repeats += state == last;
      last = state;
    }
    EXPECT_EQ(repeats, 0) << "an event re-sent the state already reported";
    std::printf("[ measured ] 1000 flaps: %ld events for %d transitions of v0\n", static_cast<long>(v0), transitions);
  });
}

TEST(LinkEvents, ARenameIsTheOldNameRemovedAndTheNewOneAdded) {
  NC_IN_NETWORK_NAMESPACE({
    Followed<RecordingSink> followed;
    auto& sink = followed.sink;
    const std::string index = std::to_string(if_nametoindex("v0"));
    ASSERT_EQ(Ip("link set v0 name wan0"), 0);
    ASSERT_TRUE(sink.WaitFor(StateLine("wan0", 0)));
    const std::vector<std::string> expected = {StateLine("v0", 0), "message v0 removed (index " + index + ")",
                                               "message wan0 added (index " + index + ")", StateLine("wan0", 0)};
    EXPECT_EQ(sink.Lines(), expected);
    EXPECT_TRUE(followed.Set("wan0", true, 1)) << "the new name is followed";
    const auto lines = sink.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return IsStateOf(l, "v0"); }), 1);
  });
}

TEST(LinkEvents, ChangesThatLeaveTheStateAloneMakeNoEvent) {
  const std::vector<std::string> changes = {
      "addr add 10.213.0.1/24 dev v0", "addr add fd00:213::1/64 dev v0 nodad",
      "addr del 10.213.0.1/24 dev v0", "link set v0 mtu 1400",
      "link set v0 alias uplink",      "link set v0 up",
  };
  NC_IN_NETWORK_NAMESPACE({
    Followed<RecordingSink> followed;
    auto& sink = followed.sink;
    ASSERT_TRUE(followed.Set("v0", true, 1));
    ASSERT_TRUE(followed.Set("v1", true, 2));
    ASSERT_TRUE(sink.WaitFor(StateLine("v0", 2)));
    ASSERT_TRUE(Mark(sink, 0));
    for (std::size_t i = 0; i < changes.size(); ++i) {
      SCOPED_TRACE(changes[i]);
      const std::size_t from = sink.Count();
      ASSERT_EQ(Ip(changes[i]), 0);
      ASSERT_TRUE(Mark(sink, static_cast<int>(i) + 1));
      const auto lines = sink.Lines();
      for (std::size_t j = from; j < lines.size(); ++j) {
        EXPECT_FALSE(IsStateOf(lines[j], "v0") || IsStateOf(lines[j], "v1")) << lines[j];
      }
    }
  });
}

// The port ids of the namespace's route sockets that listen to link changes, as the
// kernel lists them (only the back-end's own listen here).
std::vector<unsigned> LinkListenerPorts() {
  std::ifstream table("/proc/net/netlink");
  std::vector<unsigned> ports;
  std::string line;
  std::getline(table, line);  // the heading
  for (std::string socketAddress; table >> socketAddress;) {
    int protocol = -1;
    unsigned port = 0;
    std::string groups;
    table >> protocol >> port >> groups;
    std::getline(table, line);
    if (protocol == NETLINK_ROUTE && (std::stoul(groups, nullptr, 16) & RTMGRP_LINK) != 0) ports.push_back(port);
  }
  return ports;
}

// A link message in the kernel's form, for a link that does not exist.
std::vector<unsigned char> ForgedLinkMessage(const char* name, int index) {
  std::vector<unsigned char> message(NLMSG_SPACE(sizeof(ifinfomsg)) + RTA_SPACE(IFNAMSIZ));
  auto* header = reinterpret_cast<nlmsghdr*>(message.data());
  header->nlmsg_len = static_cast<unsigned>(message.size());
  header->nlmsg_type = RTM_NEWLINK;
  auto* link = reinterpret_cast<ifinfomsg*>(message.data() + NLMSG_HDRLEN);
  link->ifi_index = index;
  link->ifi_flags = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;
  auto* attribute = reinterpret_cast<rtattr*>(message.data() + NLMSG_SPACE(sizeof(ifinfomsg)));
  attribute->rta_type = IFLA_IFNAME;
  attribute->rta_len = RTA_LENGTH(IFNAMSIZ);
  std::strncpy(reinterpret_cast<char*>(attribute) + RTA_LENGTH(0), name, IFNAMSIZ - 1);
  return message;
}

TEST(LinkEvents, ALinkMessageFromAnotherProcessIsNotBelieved) {
  NC_IN_NETWORK_NAMESPACE({
    Followed<RecordingSink> followed;
    auto& sink = followed.sink;
    ASSERT_TRUE(followed.Set("v0", true, 1));
    const auto ports = LinkListenerPorts();
    ASSERT_FALSE(ports.empty()) << "the back-end's subscription is not in /proc/net/netlink";
    // The kernel lets only processes that may change links write to a netlink port; what
    // they write is still not what the links do.
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    ASSERT_GE(fd, 0);
    const auto forged = ForgedLinkMessage("ghost0", 4242);
    for (const unsigned port : ports) {
      sockaddr_nl to{};
      to.nl_family = AF_NETLINK;
      to.nl_pid = port;
      EXPECT_EQ(sendto(fd, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                static_cast<ssize_t>(forged.size()));
    }
    close(fd);
    // The mark arrives behind the forged datagrams in the same queue.
    ASSERT_TRUE(Mark(sink, 0));
    for (const auto& line : sink.Lines()) EXPECT_EQ(line.find("ghost0"), std::string::npos) << line;
  });
}

TEST(LinkEvents, ARefusedSubscriptionIsToldAndRetriedUntilItHolds) {
  NC_IN_NETWORK_NAMESPACE({
    NdisBackend backend;
    RecordingSink sink;
    {
      // A sanitizer's first check of a dynamic type reads memory through a pipe of its own,
      // so every type the refusal touches is met once while descriptors are still free.
      Followed<RecordingSink> warmUp;
      ASSERT_TRUE(warmUp.Set("v1", true, 1));
      ASSERT_TRUE(warmUp.Set("v1", false, 0));
    }
    // No descriptor left: neither the wake-up descriptor nor a netlink socket can be made.
    rlimit limit{256, 256};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> held;
    for (int fd; held.size() < 256 && (fd = dup(0)) >= 0;) held.push_back(fd);
    backend.RegisterNetConnectEvent(&sink);
    const int error = backend.GetLastError();
    const bool told = sink.WaitFor("message link events unavailable: netlink refused the subscription; retrying");
    for (const int fd : held) close(fd);
    // Checked once descriptors are free again: a failing assertion prints through the same checks.
    EXPECT_EQ(error, netconnect::backends::kNdisNetlinkFailed);
    EXPECT_TRUE(told);
    EXPECT_TRUE(sink.WaitFor("message link events available again", 10s));
    ASSERT_EQ(Ip("link set v0 up"), 0);
    EXPECT_TRUE(sink.WaitFor(StateLine("v0", 1)));
    backend.UnRegisterNetConnectEvent(&sink);
  });
}

TEST(LinkEvents, AMonitorThatCannotStartIsToldAndStartedByTheNextCall) {
  NC_IN_NETWORK_NAMESPACE({
    // The first start fails as a thread that cannot be made does; later ones are real.
    std::atomic<int> starts{0};
    NdisBackend backend([&](LinkMonitor::Handler handler, LinkMonitor::StatusHandler status) {
      if (starts++ == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::make_shared<LinkMonitor>(std::move(handler), std::move(status));
    });
    RecordingSink sink;
    backend.RegisterNetConnectEvent(&sink);
    EXPECT_EQ(backend.GetLastError(), netconnect::backends::kNdisNetlinkFailed);
    const auto refusal = [&] {
      const auto lines = sink.Lines();
      return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("message link events unavailable: the link monitor did not start (", 0) == 0 &&
               line.ends_with("); retrying");
      });
    };
    EXPECT_EQ(refusal(), 1) << ::testing::PrintToString(sink.Lines());
    // No monitor runs: a change now reaches nobody.
    ASSERT_EQ(Ip("link set v0 up"), 0);
    // The next call starts it, tells so, and answers from it.
    INetConnectDeviceList* devices = backend.GetDeviceList();
    ASSERT_NE(devices, nullptr);
    devices->Release();
    EXPECT_EQ(starts.load(), 2);
    EXPECT_TRUE(sink.WaitFor("message link events available again"));
    ASSERT_EQ(Ip("link set v1 up"), 0);
    EXPECT_TRUE(sink.WaitFor(StateLine("v1", 2), 10s));
    EXPECT_EQ(refusal(), 1) << "told once, not again when it holds";
    backend.UnRegisterNetConnectEvent(&sink);
  });
}

TEST(LinkMonitor, RaisesTheReceiveBufferPastTheDefaultLimit) {
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(netconnect::backends::RaiseReceiveBuffer(fd));
  int size = 0;
  socklen_t length = sizeof size;
  ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length), 0);
  close(fd);
  if (geteuid() != 0) GTEST_SKIP() << "SO_RCVBUFFORCE needs CAP_NET_ADMIN; CI runs as root";
  // The kernel doubles what it is asked for, for its bookkeeping.
  EXPECT_EQ(size, 2 * netconnect::backends::kMonitorReceiveBuffer);
}

}  // namespace
}  // namespace netconnect::test
