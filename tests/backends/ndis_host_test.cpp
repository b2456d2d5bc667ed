// netconnect-host --real on the links of a namespace: what `devices` lists, and how soon
// `watch` prints a link change made beside it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netconnect/netconnect_types.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>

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
    EXPECT_NE(missing.out.find("the ndis back-end says: no interface of that name"), std::string::npos) << missing.out;
    // Without CAP_NET_ADMIN: util-linux's setpriv drops to an unprivileged user for the run.
    if (access("/usr/bin/setpriv", X_OK) != 0) return;  // the back-end's own test covers it then
    const HostResult refused =
        RunHost("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", NC_TEST_HOST, "--real",
                                     "connect", "--type", "ndis", "--param", "v0"});
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_NE(refused.out.find("CAP_NET_ADMIN"), std::string::npos) << refused.out;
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

// ---- serve --real: the page's requests run as the command line runs them ----

// A serve process on the namespace's loopback, and plain-socket requests to it as the
// page makes them (host, origin, token).
class RealServe {
 public:
  RealServe() : m_process({"--real", "--json", "serve"}) {
    const std::string first = m_process.LineWith("\"url\"", Clock::now() + std::chrono::seconds(30));
    if (first.empty()) return;
    const auto object = nlohmann::json::parse(first);
    m_port = static_cast<int>(object["port"].get<long long>());
    const std::string url = object["url"];
    m_token = url.substr(url.find("token=") + 6);
  }
  bool Started() const { return m_port > 0; }

  // A connected socket that has sent `request`'s head (and body); -1 on failure.
  int Send(const std::string& method, const std::string& path, const std::string& body = {}) const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string authority = "127.0.0.1:" + std::to_string(m_port);
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: " + authority + "\r\nOrigin: http://" + authority +
                          "\r\nAuthorization: Bearer " + m_token + "\r\nConnection: close\r\n";
    if (!body.empty()) {
      request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    request += "\r\n" + body;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      close(fd);
      return -1;
    }
    return fd;
  }
  // The JSON body of the answer; null when none came within 20 s.
  nlohmann::json Request(const std::string& method, const std::string& path, const std::string& body = {}) const {
    const int fd = Send(method, path, body);
    if (fd < 0) return nullptr;
    LineReader answer(fd);
    const std::string line = answer.LineWith("{", Clock::now() + std::chrono::seconds(20));
    close(fd);
    return line.empty() ? nlohmann::json() : nlohmann::json::parse(line.substr(line.find('{')), nullptr, false);
  }

 private:
  HostStream m_process;
  int m_port = -1;
  std::string m_token;
};

// The object of the next stream event for link `link` whose state is `state`; null when
// none came before the deadline.
nlohmann::json StateEvent(LineReader& stream, const std::string& link, int state, Clock::time_point deadline) {
  const std::string device = R"("device":")" + link + "\"";
  for (std::string line; !(line = stream.LineWith(device, deadline)).empty();) {
    auto object = nlohmann::json::parse(line.substr(line.find('{')), nullptr, false);
    if (object.is_object() && object["state"] == state) return object;
  }
  return nullptr;
}

TEST(RealServe, TheNamespacesLinksOnlyAndConnectAgreesWithTheCommandLine) {
  NC_IN_NETWORK_NAMESPACE({
    ASSERT_EQ(Ip("link set lo up"), 0);
    RealServe serve;
    ASSERT_TRUE(serve.Started());
    const int events = serve.Send("GET", "/api/events");
    ASSERT_GE(events, 0);
    LineReader stream(events);
    ASSERT_FALSE(stream.LineWith("retry:", Clock::now() + std::chrono::seconds(10)).empty());

    // The page's Connect: v0 comes up, waiting for its peer, and the stream says so by name.
    const auto answer = serve.Request("POST", "/api/connect", R"({"type":"ndis","param":"v0"})");
    EXPECT_EQ(answer["result"], true) << answer;
    EXPECT_NE(RunHost("/bin/sh", {"-c", "ip -br link show v0"}).out.find(",UP"), std::string::npos);
    const auto waiting = StateEvent(stream, "v0", 1, Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(waiting["state_name"], "waiting") << waiting;
    EXPECT_EQ(waiting["source"], "real") << waiting;
    EXPECT_EQ(waiting["backend"], "NetlinkNdisPlugin") << waiting;

    // The command line brings the peer up; the page's stream hears v0 come up.
    const HostResult peer = RunHost(NC_TEST_HOST, {"--real", "--json", "connect", "--type", "ndis", "--param", "v1"});
    EXPECT_EQ(peer.exitCode, 0) << peer.out << peer.err;
    const auto up = StateEvent(stream, "v0", 2, Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(up["state_name"], "up") << up;
    close(events);

    // The same listings and the same refusal, row for row and word for word.
    for (const char* listing : {"status", "devices"}) {
      const auto page = serve.Request("GET", std::string("/api/") + listing);
      const HostResult line = RunHost(NC_TEST_HOST, {"--real", "--json", listing});
      ASSERT_EQ(line.exitCode, 0) << line.err;
      const auto command = nlohmann::json::parse(line.out);
      EXPECT_EQ(page[listing], command[listing]) << listing;
      ASSERT_EQ(command[listing].size(), 2u) << "v0 and v1 only: " << command;
      for (const auto& row : command[listing]) EXPECT_EQ(row["source"], "real") << row;
    }
    const auto refused = serve.Request("POST", "/api/connect", R"({"type":"ndis","param":"nope0"})");
    const HostResult line =
        RunHost(NC_TEST_HOST, {"--real", "--json", "connect", "--type", "ndis", "--param", "nope0"});
    EXPECT_EQ(line.exitCode, 1);
    EXPECT_EQ(refused["reason"], "the ndis back-end says: no interface of that name") << refused;
    EXPECT_EQ(refused, nlohmann::json::parse(line.out));
  });
}

// ---- --real shows only what is real ----

// No modem port in the environment or the settings.
const std::vector<std::string> kNoModem = {"NETCONNECT_MODEM_PORT=",
                                           "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"};

HostResult Real(std::vector<std::string> args, bool withSimulated = false) {
  args.insert(args.begin(), {"--real", "--json"});
  if (withSimulated) args.insert(args.begin() + 1, "--with-simulated");
  return RunHost(NC_TEST_HOST, args, kNoModem);
}

struct AbsentCase {
  const char* label;
  std::vector<std::string> args;
  const char* reasonStart;  // the reason begins so, and ends with the hint
  const char* mentions;     // and names what would provide the role ("" for nothing)
};

void PrintTo(const AbsentCase& c, std::ostream* os) { *os << c.label; }

class AbsentRole : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(AbsentRole, ExitsOneSayingWhatWouldServeIt) {
  const HostResult run = Real(GetParam().args);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const auto answer = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(answer.is_object()) << run.out << run.err;
  const std::string reason = answer.value("reason", "");
  EXPECT_EQ(reason.rfind(GetParam().reasonStart, 0), 0u) << reason;
  EXPECT_TRUE(reason.ends_with(" (try --with-simulated)")) << reason;
  EXPECT_NE(reason.find(GetParam().mentions), std::string::npos) << reason;
  for (const char* member : {"imsi", "home_code", "network_code"}) {
    if (answer.contains(member)) {
      EXPECT_EQ(answer[member], "") << member << " is made up";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    NoModemNoDaemon, AbsentRole,
    ::testing::Values(AbsentCase{"imsi", {"imsi"}, "no back-end serves sim: ", "settings set modem port"},
                      AbsentCase{"roaming", {"roaming"}, "no back-end serves sim: ", "NETCONNECT_MODEM_PORT"},
                      AbsentCase{"connect_dialup",
                                 {"connect", "--type", "dialup"},
                                 "no back-end serves dialup: ",
                                 "settings set modem port"},
                      AbsentCase{"connect_wlan", {"connect", "--type", "wlan"}, "no back-end serves wlan", ""}),
    [](const ::testing::TestParamInfo<AbsentCase>& test) { return std::string(test.param.label); });

// Every row and event of --real is the namespace's own; with --with-simulated the
// simulated ones stand beside them, each marked.
TEST(RealHost, ListingsAndEventsNameTheirSourceAndHoldNothingMadeUp) {
  NC_IN_NETWORK_NAMESPACE({
    for (const bool withSimulated : {false, true}) {
      for (const char* listing : {"status", "devices"}) {
        const HostResult run = Real({listing}, withSimulated);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::map<std::string, std::string> sources;  // device -> source
        const auto listed = nlohmann::json::parse(run.out);
        for (const auto& row : listed[listing]) {
          sources[row["device"]] = row["source"];
          const std::string backend = row["backend"];
          EXPECT_TRUE(row["source"] == "real" ? backend == "NetlinkNdisPlugin" : backend.rfind("Sim", 0) == 0) << row;
        }
        EXPECT_EQ(sources["v0"], "real") << listing;
        EXPECT_EQ(sources["v1"], "real") << listing;
        EXPECT_EQ(sources.count("Wireless Adapter"), withSimulated ? 1u : 0u) << listing;
        if (withSimulated) {
          EXPECT_EQ(sources["Wireless Adapter"], "simulated") << listing;
        } else {
          EXPECT_EQ(sources.size(), 2u) << listing << ": v0 and v1 only";
        }
      }
    }
    // People see the source column only where sources mix.
    EXPECT_EQ(RunHost(NC_TEST_HOST, {"--real", "status"}, kNoModem).out.find("source"), std::string::npos);
    const std::string mixed = RunHost(NC_TEST_HOST, {"--real", "--with-simulated", "status"}, kNoModem).out;
    EXPECT_NE(mixed.find("simulated  SimWiFiManPlugin"), std::string::npos) << mixed;

    // v1 comes up under --real, goes down under --with-simulated: each time the first
    // real event is the link's own, and only the mix has made-up events beside it.
    for (const bool withSimulated : {false, true}) {
      std::vector<std::string> args = {"--real", "-f",        "event,device,state_name,source,backend",
                                       "watch",  "--timeout", "20"};
      if (withSimulated) args.insert(args.begin() + 1, "--with-simulated");
      HostStream watch(args);
      ASSERT_FALSE(watch.LineWith("Watching events", Clock::now() + std::chrono::seconds(10)).empty());
      if (withSimulated) {
        // The simulated timeline starts with the watch, marked as what it is.
        const std::string made = watch.LineWith("event=state", Clock::now() + std::chrono::seconds(10));
        EXPECT_NE(made.find("source=simulated  backend=SimWiFiManPlugin"), std::string::npos) << made;
        ASSERT_EQ(Ip("link set v1 down"), 0);
        const std::string link = watch.LineWith("device=v1", Clock::now() + std::chrono::seconds(10));
        EXPECT_NE(link.find("state_name=down  source=real  backend=NetlinkNdisPlugin"), std::string::npos) << link;
      } else {
        ASSERT_EQ(Ip("link set v1 up"), 0);
        const std::string first = watch.LineWith("event=state", Clock::now() + std::chrono::seconds(10));
        EXPECT_NE(first.find("device=v1  state_name=waiting  source=real  backend=NetlinkNdisPlugin"),
                  std::string::npos)
            << first;
      }
    }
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
