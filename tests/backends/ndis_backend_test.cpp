// The network-interface back-end against real links in a namespace of the test's own.
#include "backends/ndis/ndis_backend.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "backends/ndis/link_state.h"
#include "tests/backends/link_probe.h"
#include "tests/backends/network_namespace.h"
#include "tests/backends/recording_sink.h"
#include "tests/backends/thread_count.h"

namespace netconnect::test {
namespace {

using netconnect::backends::NdisBackend;

// name -> MAC as `ip -br link` prints them (the "@peer" suffix dropped).
std::map<std::string, std::string> IpBriefLink() {
  std::map<std::string, std::string> links;
  // The deleter is pclose, so the stream is closed and the shell process reaped on return;
  // unique_ptr does not call it when popen failed and the pointer is null. In that case the loop
  // below is skipped and the map comes back empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("ip -br link", "r"), pclose);
  std::array<char, 512> line{};
  while (pipe && fgets(line.data(), line.size(), pipe.get()) != nullptr) {
    std::istringstream words(line.data());
    std::string name, state, mac;
    words >> name >> state >> mac;
    // A line starting "v0@v1" is stored under "v0". A name without "@" makes find return npos, and
    // substr then keeps the whole name.
    links[name.substr(0, name.find('@'))] = mac;
  }
  return links;
}

// One row of the device list, held in strings of its own so that it stays usable after the list it
// was read from is released.
struct Device {
  std::string type, mac;
  int state, connectType;
};

// Walks a fresh device list and copies each row into a map keyed by interface name. A null list
// and an empty one both give an empty map, and two rows of the same name would count once in
// size().
std::map<std::string, Device> Devices(NdisBackend& backend) {
  std::map<std::string, Device> devices;
  INetConnectDeviceList* set = backend.GetDeviceList();
  if (set == nullptr) return devices;
  for (bool more = set->MoveFirst(); more; more = set->MoveNext()) {
    devices[ToUtf8(set->GetDeviceName())] = {ToUtf8(set->GetDeviceType()), ToUtf8(set->GetMac()),
                                             set->GetConnectState(), set->GetConnectType()};
  }
  // The caller gives the set back itself, and only after the last row has been copied out.
  set->Release();
  return devices;
}

// Takes a new status set on each call and returns the state of the row called `name`. The result
// is -2 when there is no set or no such row, which keeps it apart from the -1 a device list
// answers past its end.
int StateOf(NdisBackend& backend, const std::string& name) {
  INetConnectStatus* set = backend.GetConnectStatus();
  int state = -2;
  // The null test comes first, so a missing set skips the loop instead of being walked.
  for (bool more = set && set->MoveFirst(); more; more = set->MoveNext()) {
    if (ToUtf8(set->GetDeviceName()) == name) {
      // Checked on every call, so each retry of SettledStateOf checks it again: these links carry
      // their own name as profile name and have no signal strength.
      EXPECT_EQ(ToUtf8(set->GetProfileName()), name);
      EXPECT_EQ(set->GetSignalStrength(), 0);
      state = set->GetConnectState();
    }
  }
  if (set) set->Release();
  return state;
}

// The kernel settles a link's operational state a little after the change that causes it.
int SettledStateOf(NdisBackend& backend, const std::string& name, int wanted) {
  // Polls up to 300 times, 10 ms apart, so it gives up after 3 s of sleeping. It returns the last
  // state seen rather than a yes or no, so a failing comparison in the caller prints where the
  // link got stuck.
  int state = StateOf(backend, name);
  for (int i = 0; i < 300 && state != wanted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state = StateOf(backend, name);
  }
  return state;
}

// Deleting one end of a veth pair removes the other too, so a single `link del v0` takes the
// namespace from two listed links to none.
TEST(NdisBackend, ListsBothVethEndsWithTheMacsIpShows) {
  NC_IN_NETWORK_NAMESPACE({
    NdisBackend backend;
    const auto devices = Devices(backend);
    const auto ip = IpBriefLink();
    ASSERT_EQ(devices.size(), 2u) << "loopback is left out";
    for (const char* name : {"v0", "v1"}) {
      // Stops the test here when a link is missing, because the at() below would throw instead of
      // reporting the name.
      ASSERT_TRUE(devices.count(name)) << name;
      const Device& d = devices.at(name);
      EXPECT_EQ(d.mac, ip.at(name)) << name;
      // Six pairs of hex digits and five colons: 12 + 5 = 17. Without this, two empty strings
      // would pass the comparison with ip.
      EXPECT_EQ(d.mac.size(), 17u);
      EXPECT_EQ(d.type, "veth");
      EXPECT_EQ(d.state, netconnect::backends::kNdisDown);
      EXPECT_EQ(d.connectType, NETCONNECT_DATA::CONNECT_TYPE_NDIS);
    }
    EXPECT_TRUE(backend.IsReady());
    ASSERT_EQ(Ip("link del v0"), 0);
    EXPECT_FALSE(backend.IsReady()) << "only loopback is left";
  });
}

// A veth end has carrier only while both ends are up. That is why v0 alone settles at waiting, and
// why connecting v1 moves both of them to up.
TEST(NdisBackend, ConnectAndDisconnectBringTheNamedLinkUpAndDown) {
  NC_IN_NETWORK_NAMESPACE({
    NdisBackend backend;
    auto name = FromUtf8("v0");
    ASSERT_TRUE(backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_NDIS));
    EXPECT_EQ(backend.GetLastError(), netconnect::backends::kNdisOk);
    EXPECT_EQ(SettledStateOf(backend, "v0", netconnect::backends::kNdisWaiting), netconnect::backends::kNdisWaiting)
        << "up, but its peer is down";
    auto peer = FromUtf8("v1");
    ASSERT_TRUE(backend.Connect(peer.data(), NETCONNECT_DATA::CONNECT_TYPE_NDIS));
    EXPECT_EQ(SettledStateOf(backend, "v0", netconnect::backends::kNdisUp), netconnect::backends::kNdisUp);
    EXPECT_EQ(SettledStateOf(backend, "v1", netconnect::backends::kNdisUp), netconnect::backends::kNdisUp);
    ASSERT_TRUE(backend.Disconnect(name.c_str()));
    EXPECT_EQ(SettledStateOf(backend, "v0", netconnect::backends::kNdisDown), netconnect::backends::kNdisDown);
    backend.CancelConnect();  // nothing pending: harmless
  });
}

// One input that has to be refused, with the error expected from it. `null` is a field of its own
// because data() of an empty string is not a null pointer, so an empty name cannot stand in for a
// null block.
struct BadName {
  const char* label;
  netconnect::Utf16String name;
  bool null;
  int error;
};

// Linux limits an interface name to 15 characters plus the terminator, so the name of 40 letters
// can match no link and is expected to give the same code as a missing one.
TEST(NdisBackend, BadConnectBlocksAnswerFalseWithTheirReason) {
  NC_IN_NETWORK_NAMESPACE({
    const std::vector<BadName> cases = {
        {"null block", {}, true, netconnect::backends::kNdisBadParameter},
        {"empty name", FromUtf8(""), false, netconnect::backends::kNdisBadParameter},
        {"no such link", FromUtf8("nope0"), false, netconnect::backends::kNdisNoSuchLink},
        {"name too long for a link", FromUtf8(std::string(40, 'v')), false, netconnect::backends::kNdisNoSuchLink},
    };
    NdisBackend backend;
    for (auto c : cases) {
      // `c` is a copy of the case, so data() yields the writable pointer that a void* parameter
      // needs.
      void* block = c.null ? nullptr : c.name.data();
      EXPECT_FALSE(backend.Connect(block, NETCONNECT_DATA::CONNECT_TYPE_NDIS)) << c.label;
      EXPECT_EQ(backend.GetLastError(), c.error) << c.label;
      if (!c.null) {
        EXPECT_FALSE(backend.Disconnect(c.name.c_str())) << c.label;
        EXPECT_EQ(backend.GetLastError(), c.error) << c.label;
      }
    }
  });
}

// The privileges are dropped in a forked child because the drop cannot be undone and the parent
// still has to go on. The child reports through its exit code, since a gtest failure recorded
// there would stay in the child's memory.
TEST(NdisBackend, WithoutNetAdminConnectAnswersFalseWithThePermissionCode) {
  NC_IN_NETWORK_NAMESPACE({
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // An unprivileged user has no CAP_NET_ADMIN in this namespace.
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
        // The user id is changed last: once it is dropped, the process may no longer change its
        // groups.
        _exit(3);
      }
      // Built after the drop, so whatever it opens is opened as the unprivileged user.
      NdisBackend backend;
      auto name = FromUtf8("v0");
      const bool connected = backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_NDIS);
      // Read before the listing below, so that the code is the one Connect left behind.
      const int error = backend.GetLastError();
      const bool listed = Devices(backend).size() == 2;  // reading needs no privilege
      // _exit leaves without running the exit handlers or flushing the stdio buffers inherited
      // from the parent.
      _exit(!connected && error == netconnect::backends::kNdisNoPermission && listed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: privileges could not be dropped; 1: wrong answer";
  });
}

// Each change is awaited before the next is made, so the intermediate states are really reported.
// The interface indexes are read before the deletion, because if_nametoindex answers 0 for a name
// that is gone. The sink is unregistered before its lines are copied and their positions compared.
TEST(NdisBackend, EventsArriveInTheKernelsOrder) {
  NC_IN_NETWORK_NAMESPACE({
    NdisBackend backend;
    RecordingSink sink;
    backend.RegisterNetConnectEvent(&sink);
    ASSERT_EQ(Ip("link set v0 up"), 0);
    ASSERT_TRUE(sink.WaitFor("state v0 1 2"));
    ASSERT_EQ(Ip("link set v1 up"), 0);
    ASSERT_TRUE(sink.WaitFor("state v0 2 2"));
    ASSERT_TRUE(AddVethPair("v2", "v3"));
    ASSERT_TRUE(sink.WaitFor("state v3 0 2"));
    const std::string v2Added = Arrival("v2");
    const std::string v2Removed = "message v2 removed (index " + std::to_string(if_nametoindex("v2")) + ")";
    const std::string v3Removed = "message v3 removed (index " + std::to_string(if_nametoindex("v3")) + ")";
    ASSERT_EQ(Ip("link del v2"), 0);
    ASSERT_TRUE(sink.WaitFor(v3Removed));
    backend.UnRegisterNetConnectEvent(&sink);
    const auto lines = sink.Lines();
    const auto v0Waiting = IndexOf(lines, "state v0 1 2");
    const auto v0Up = IndexOf(lines, "state v0 2 2", v0Waiting);
    const auto added = IndexOf(lines, v2Added);
    EXPECT_LT(v0Up, added) << "v2 arrived after v0 came up";
    EXPECT_EQ(IndexOf(lines, "state v2 0 2", added), added + 1) << "an arrival is told before its state";
    const auto removed = IndexOf(lines, v2Removed);
    ASSERT_NE(removed, std::string::npos);
    EXPECT_EQ(lines[removed - 1], "state v2 0 2") << "a removal is told after its last state";
  });
}

// The dump count is taken after registration, so dumps made while registering do not matter. The
// loop uses StateOf, not SettledStateOf, because a listing has to show the change just made
// without any retry.
TEST(NdisBackend, ListingsWhileEventsAreFollowedDumpNothingAndSeeEveryEarlierChange) {
  NC_IN_NETWORK_NAMESPACE({
    NdisBackend backend;
    RecordingSink sink;
    backend.RegisterNetConnectEvent(&sink);
    const unsigned long dumps = netconnect::backends::DumpCount();
    auto name = FromUtf8("v0");
    for (int i = 0; i < 20; ++i) {
      // Even rounds connect and odd ones disconnect, so round 19 leaves v0 down. Both links still
      // exist then, and the listing after the loop counts two.
      const bool up = i % 2 == 0;
      ASSERT_TRUE(up ? backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_NDIS)
                     : backend.Disconnect(name.c_str()));
      // Up with its peer down is "waiting" from the first message on; down is down at once.
      EXPECT_EQ(StateOf(backend, "v0"), up ? netconnect::backends::kNdisWaiting : netconnect::backends::kNdisDown) << i;
    }
    EXPECT_EQ(Devices(backend).size(), 2u);
    EXPECT_TRUE(backend.IsReady());
    EXPECT_EQ(netconnect::backends::DumpCount(), dumps) << "the monitor's links answered every listing";
    backend.UnRegisterNetConnectEvent(&sink);
  });
}

// Both sets are taken before the deletion and must keep their two rows after it, while a list
// requested afterwards is empty. For the status set, MoveFirst stands on row one, so MoveNext
// succeeds once and then fails.
TEST(NdisBackend, AWalkStaysReadableWhileItsLinksAreRemoved) {
  NC_IN_NETWORK_NAMESPACE({
    NdisBackend backend;
    INetConnectDeviceList* devices = backend.GetDeviceList();
    INetConnectStatus* status = backend.GetConnectStatus();
    ASSERT_NE(devices, nullptr);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(devices->MoveFirst());
    ASSERT_TRUE(status->MoveFirst());
    ASSERT_EQ(Ip("link del v0"), 0);  // takes its peer with it
    int walked = 0;
    do {
      // MoveFirst has already placed the walk on a row, so the body reads before it moves. The
      // limit of 10 ends the loop if MoveNext never turns false.
      EXPECT_FALSE(ToUtf8(devices->GetDeviceName()).empty());
      EXPECT_EQ(ToUtf8(devices->GetMac()).size(), 17u);
      ++walked;
    } while (devices->MoveNext() && walked < 10);
    EXPECT_EQ(walked, 2);
    EXPECT_EQ(devices->GetDeviceName(), nullptr) << "past the end";
    EXPECT_EQ(devices->GetConnectState(), -1);
    EXPECT_TRUE(status->MoveNext());
    EXPECT_FALSE(status->MoveNext());
    devices->Release();
    status->Release();
    EXPECT_TRUE(Devices(backend).empty());
  });
}

// `leaver` unregisters itself on its first call, so its count stays 1 while `stayer` goes on
// hearing events. Registered again, it waits for a count of 2 and is then the last sink, leaving
// on the monitor's own thread. A thread cannot join itself, so its end is awaited through the
// thread count. The sinks are declared after the backend and destroyed before it, so each has to
// be unregistered by the end of the block.
TEST(NdisBackend, ASinkMayLeaveFromInsideItsCallAndTheThreadEndsWithTheLastSink) {
  NC_IN_NETWORK_NAMESPACE({
    const std::size_t before = BaselineThreadCount();
    NdisBackend backend;
    RecordingSink leaver, stayer;
    leaver.OnCall([&] { backend.UnRegisterNetConnectEvent(&leaver); });
    backend.RegisterNetConnectEvent(&leaver);
    backend.RegisterNetConnectEvent(&stayer);
    backend.RegisterNetConnectEvent(&stayer);  // twice: still told once
    EXPECT_EQ(ThreadCount(), before + 1) << "one monitor thread while sinks are registered";
    ASSERT_EQ(Ip("link set v0 up"), 0);
    ASSERT_TRUE(stayer.WaitFor("state v0 1 2"));
    ASSERT_EQ(Ip("link set v1 up"), 0);
    ASSERT_TRUE(stayer.WaitFor("state v1 2 2"));
    EXPECT_EQ(leaver.Count(), 1u) << "not called after it left";
    const auto lines = stayer.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "state v0 1 2"), 1);
    backend.UnRegisterNetConnectEvent(&stayer);
    backend.UnRegisterNetConnectEvent(&stayer);  // unknown now: harmless
    const std::size_t seen = stayer.Count();
    ASSERT_EQ(Ip("link set v0 down"), 0);
    EXPECT_TRUE(WaitForThreadCount(before)) << "the monitor ends with the last sink";
    EXPECT_EQ(stayer.Count(), seen);
    // A sink that leaves from inside its call as the last one stops the thread it runs on.
    backend.RegisterNetConnectEvent(&leaver);
    ASSERT_EQ(Ip("link set v0 up"), 0);
    ASSERT_TRUE(leaver.WaitForCount(2));
    EXPECT_TRUE(WaitForThreadCount(before));
  });
}

}  // namespace
}  // namespace netconnect::test
