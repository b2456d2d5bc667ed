// serve over real HTTP: what is refused before anything runs, that the listings are the
// command line's own --json objects, and that the event stream keeps its promises to
// clients that read, to clients that stop reading, and to the number of clients.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/session/scenario_loader.h"
#include "tests/host/process_runner.h"
#include "tests/host/run_host.h"
#include "tests/serve/serve_fixture.h"

namespace {

using netconnect::test::ConnectCalls;
using netconnect::test::ServeUnderTest;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::optional<netconnect::test::HttpAnswer> Send(ServeUnderTest& serve, const std::string& method,
                                                 const std::string& path, const netconnect::test::Headers& headers,
                                                 const std::string& body = {}) {
  return serve.Send(method, path, headers, body);
}

// ---- refusals: each differs from an accepted request in one way ----

struct Refusal {
  const char* name;
  std::string method = "POST";
  std::string path = "/api/connect";
  // Header -> value that replaces the accepted one; "" removes it.
  std::vector<std::pair<std::string, std::string>> change;
  std::string body = R"({"type":"wlan"})";
  int status;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const Refusal kRefusals[] = {
    {"NoToken", "POST", "/api/connect", {{"Authorization", ""}}, R"({"type":"wlan"})", 401},
    {"WrongToken", "POST", "/api/connect", {{"Authorization", "Bearer 0123"}}, R"({"type":"wlan"})", 401},
    {"TokenOfTheRightLengthButWrong",
     "POST",
     "/api/connect",
     {{"Authorization", "Bearer " + std::string(64, 'a')}},
     R"({"type":"wlan"})",
     401},
    {"TokenInTheUrlOfACommand", "POST", "/api/connect?token=x", {{"Authorization", ""}}, R"({"type":"wlan"})", 401},
    {"CookieOfAnotherName", "POST", "/api/connect", {{"Authorization", ""}, {"Cookie", "token=x"}}, "{}", 401},
    {"WrongHost", "POST", "/api/connect", {{"Host", "rebound.example:80"}}, R"({"type":"wlan"})", 421},
    {"HostWithoutPort", "GET", "/api/status", {{"Host", "127.0.0.1"}}, "", 421},
    {"CrossOriginPost", "POST", "/api/connect", {{"Origin", "http://evil.example"}}, R"({"type":"wlan"})", 403},
    {"PostWithoutOrigin", "POST", "/api/connect", {{"Origin", ""}}, R"({"type":"wlan"})", 403},
    {"GetOnACommand", "GET", "/api/connect", {}, "", 405},
    {"PutOnACommand", "PUT", "/api/connect", {}, R"({"type":"wlan"})", 405},
    {"PostOnAListing", "POST", "/api/status", {}, "{}", 405},
    {"OversizedBody", "POST", "/api/connect", {}, R"({"type":"wlan","param":")" + std::string(8000, 'x') + "\"}", 413},
    {"UnknownPath", "POST", "/api/reboot", {}, "{}", 404},
    {"UnknownPathWithoutToken", "GET", "/etc/passwd", {{"Authorization", ""}}, "", 401},
    {"FormPost", "POST", "/api/connect", {{"Content-Type", "text/plain"}}, R"({"type":"wlan"})", 415},
    {"UnknownMember", "POST", "/api/connect", {}, R"({"type":"wlan","shell":"rm"})", 400},
    {"NotAnObject", "POST", "/api/connect", {}, R"(["wlan"])", 400},
    {"BadType", "POST", "/api/connect", {}, R"({"type":"carrier-pigeon"})", 400},
    {"UnknownQueryParameter", "GET", "/api/status?all=1", {}, "", 400},
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithItsStatusAndNothingRuns) {
  ServeUnderTest serve;
  netconnect::test::SimPlatform::ClearCalls();
  auto headers = serve.Allowed();
  for (const auto& [header, value] : GetParam().change) {
    headers.erase(header);
    if (!value.empty()) headers.emplace(header, value);
  }
  const auto result = serve.Send(GetParam().method, GetParam().path, headers, GetParam().body);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, GetParam().status) << result->body;
  EXPECT_EQ(ConnectCalls(), 0u) << "a refused request reached a back-end";
  EXPECT_FALSE(result->HasHeader("Set-Cookie"));
  if (result->status == 405) {
    EXPECT_TRUE(result->HasHeader("Allow"));
  }
}

INSTANTIATE_TEST_SUITE_P(Serve, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

// The accepted request the refusals are measured against really does run.
TEST(ServeCommands, AnAcceptedConnectReachesTheBackEndAndEveryStream) {
  ServeUnderTest serve;
  netconnect::test::SimPlatform::ClearCalls();
  const auto result =
      Send(serve, "POST", "/api/connect", serve.Allowed(), R"({"type":"wlan","param":"--json not an option"})");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  EXPECT_EQ(json::parse(result->body),
            json::parse(
                R"({"command":"connect","schema":1,"operation":"connect","type":1,"type_name":"wlan","result":true})"));
  EXPECT_EQ(ConnectCalls(), 1u);
  const auto calls = netconnect::test::SimPlatform::Calls("wlan");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Connect(type=1)"), calls.end());
}

TEST(ServeCommands, LocalhostIsAnotherNameForLoopback) {
  ServeUnderTest serve;
  auto headers = serve.Allowed();
  headers.erase("Host");
  headers.emplace("Host", "localhost:" + std::to_string(serve.Port()));
  headers.erase("Origin");
  headers.emplace("Origin", "http://localhost:" + std::to_string(serve.Port()));
  const auto result = Send(serve, "POST", "/api/cancel", headers, "{}");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
}

// The token in the printed URL buys a cookie, once, and the address loses it.
TEST(ServeToken, UrlTokenBecomesAStrictHttpOnlyCookie) {
  ServeUnderTest serve;
  netconnect::test::Headers headers = {{"Host", serve.Authority()}};
  const auto first = Send(serve, "GET", "/?token=" + serve.Server().Token(), headers);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->Header("Location"), "/");
  const std::string cookie = first->Header("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
  const auto pair = cookie.substr(0, cookie.find(';'));
  headers.emplace("Cookie", "other=1; " + pair);
  const auto page = Send(serve, "GET", "/", headers);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<script src=\"/app.js\""), std::string::npos);
  EXPECT_NE(page->Header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  for (const char* asset : {"/app.js", "/style.css"}) {
    const auto got = Send(serve, "GET", asset, headers);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200) << asset;
    EXPECT_FALSE(got->body.empty()) << asset;
  }
  // Nothing the page loads comes from elsewhere.
  EXPECT_EQ(page->body.find("//"),
            page->body.find("http://www.w3.org") == std::string::npos ? std::string::npos : page->body.find("//"));
  EXPECT_EQ(page->body.find("https:"), std::string::npos);
}

TEST(ServeToken, EveryServerHasItsOwn) {
  std::string token;
  {
    // One plugin session at a time in a process.
    ServeUnderTest first;
    token = first.Server().Token();
  }
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  ServeUnderTest second;
  EXPECT_NE(second.Server().Token(), token);
}

// ---- the listings are the command line's own objects ----

struct Listing {
  const char* name;
  std::string path;
  std::vector<std::string> args;  // after --json
};

void PrintTo(const Listing& l, std::ostream* os) { *os << l.name; }

const Listing kListings[] = {
    {"Identity", "/api/identity", {"identity"}},
    {"Status", "/api/status", {"status"}},
    {"StatusViaHandles", "/api/status?via=handles", {"status", "--via-handles"}},
    {"Devices", "/api/devices", {"devices"}},
    {"Imsi", "/api/imsi", {"imsi"}},
    {"ImsiPrefix", "/api/imsi?length=5", {"imsi", "--length", "5"}},
    {"Roaming", "/api/roaming", {"roaming"}},
    {"Features", "/api/features", {"features"}},
    {"Ready", "/api/ready?type=dialup", {"ready", "--type", "dialup"}},
};

class ListingEqualsCommandLine : public ::testing::TestWithParam<Listing> {};

TEST_P(ListingEqualsCommandLine, ObjectForObject) {
  ServeUnderTest serve;
  std::vector<std::string> args = {"--json"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto line = netconnect::test::RunHost(NC_TEST_HOST, args);
  ASSERT_EQ(line.exitCode, 0) << line.err;
  const auto result = Send(serve, "GET", GetParam().path, serve.Allowed());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  EXPECT_EQ(result->Header("Content-Type"), "application/json");
  EXPECT_EQ(json::parse(result->body), json::parse(line.out)) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Serve, ListingEqualsCommandLine, ::testing::ValuesIn(kListings),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the event stream ----

// A client on a plain socket, so the test decides when (and whether) it reads.
class RawStream {
 public:
  // `extra`: more header lines, each ending in \r\n.
  explicit RawStream(ServeUnderTest& serve, int receiveBuffer = 0, const std::string& extra = {}) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(serve.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const std::string request = "GET /api/events HTTP/1.1\r\nHost: " + serve.Authority() +
                                "\r\nAuthorization: Bearer " + serve.Server().Token() + "\r\n" + extra + "\r\n";
    m_connected =
        m_connected && send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  }
  ~RawStream() { close(m_fd); }
  RawStream(const RawStream&) = delete;
  RawStream& operator=(const RawStream&) = delete;

  bool Connected() const { return m_connected; }
  // Reads until `text` has arrived `count` more times, the peer closes, or `deadline` passes.
  std::size_t ReadUntil(const std::string& text, std::size_t count, Clock::time_point deadline) {
    std::size_t found = 0;
    while (found < count && Clock::now() < deadline) {
      pollfd fd{m_fd, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      m_received.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t at; (at = m_received.find(text, m_searched)) != std::string::npos;) {
        ++found;
        m_searched = at + text.size();
      }
      // Keep memory flat on long streams.
      if (m_searched > (1u << 20)) {
        m_received.erase(0, m_searched);
        m_searched = 0;
      }
    }
    return found;
  }
  const std::string& Received() const { return m_received; }

 private:
  int m_fd = -1;
  bool m_connected = false;
  std::string m_received;
  std::size_t m_searched = 0;  // where the next search for a text begins
};

TEST(ServeStream, CarriesTheTimelineAsWatchObjectsAndResumesAfterTheLastId) {
  ServeUnderTest serve;
  // The default timeline: four events, each by two paths and streamed once, as watch prints it.
  RawStream stream(serve);
  ASSERT_TRUE(stream.Connected());
  ASSERT_EQ(stream.ReadUntil("\n\n", 5, Clock::now() + std::chrono::seconds(10)), 5u) << stream.Received();
  std::vector<json> objects;
  std::size_t start = 0;
  while ((start = stream.Received().find("data: ", start)) != std::string::npos) {
    const auto end = stream.Received().find('\n', start);
    objects.push_back(json::parse(stream.Received().substr(start + 6, end - start - 6)));
    start = end;
  }
  ASSERT_EQ(objects.size(), 4u);
  for (const auto& object : objects) {
    EXPECT_EQ(object["command"], "watch");
    EXPECT_EQ(object["via"], "callback,listener") << object;
    for (const char* member : {"time_ms", "via", "code", "event"}) EXPECT_TRUE(object.contains(member)) << member;
  }
  EXPECT_EQ(objects[0]["profile"], "Office WLAN");
  EXPECT_EQ(objects[0]["state"], 1);

  // A page coming back after id 2 gets 3 and 4 only.
  RawStream resumed(serve, 0, "Last-Event-ID: 2\r\n");
  ASSERT_EQ(resumed.ReadUntil("id: 4\n", 1, Clock::now() + std::chrono::seconds(10)), 1u) << resumed.Received();
  const std::string& body = resumed.Received();
  EXPECT_EQ(body.find("id: 2\n"), std::string::npos) << body;
  EXPECT_NE(body.find("id: 3\n"), std::string::npos) << body;
}

// The page's Record button: the last minutes as a scenario file the simulated back-ends
// replay, each event under its role with its whole set, masked when asked.
TEST(ServeRecording, DownloadsTheLastMinutesAsAScenarioThatReplaysThem) {
  ServeUnderTest serve;
  auto played = netconnect::host::DefaultScenario();
  // In the order they come: each back-end's delays add up from the start.
  std::map<std::string, int> due;
  std::vector<std::pair<int, netconnect::sim::TimelineEvent>> arrivals;
  for (const auto& event : played.timeline)
    arrivals.emplace_back(due[std::string(event.backend)] += event.delayMs, event.Record());
  std::stable_sort(arrivals.begin(), arrivals.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  played.timeline.clear();
  for (const auto& [at, event] : arrivals) played.timeline.push_back(event);
  RawStream stream(serve);
  ASSERT_EQ(stream.ReadUntil("\n\n", 5, Clock::now() + std::chrono::seconds(10)), 5u) << stream.Received();

  const auto playedEvents = played.timeline.Records();
  // The recorder hears each event through a listener of its own, which may come a moment
  // after the stream's: ask again until it holds them all.
  auto answer = serve.Send("GET", "/api/recording?minutes=5", serve.Allowed());
  for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    if (netconnect::host::ParseScenario(answer->body, "download").timeline.Records().size() >= playedEvents.size())
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    answer = serve.Send("GET", "/api/recording?minutes=5", serve.Allowed());
  }
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  EXPECT_EQ(answer->Header("Content-Disposition"), R"(attachment; filename="netconnect-recording.json")");
  const auto recording = netconnect::host::ParseScenario(answer->body, "download");
  const auto heardEvents = recording.timeline.Records();
  ASSERT_EQ(heardEvents.size(), playedEvents.size()) << answer->body;
  for (std::size_t i = 0; i < playedEvents.size(); ++i) {
    auto heard = heardEvents[i];
    EXPECT_TRUE(heard.atMs.has_value());
    heard.atMs.reset();
    heard.delayMs = playedEvents[i].delayMs;
    EXPECT_EQ(heard, playedEvents[i]) << i;
  }
  EXPECT_EQ(recording.wlan.devices, played.wlan.devices);
  EXPECT_EQ(recording.sim.imsi, played.sim.imsi);

  const auto masked = serve.Send("GET", "/api/recording?minutes=60&anonymise=1", serve.Allowed());
  ASSERT_TRUE(masked);
  ASSERT_EQ(masked->status, 200) << masked->body;
  EXPECT_EQ(masked->body.find("00:1A:2B:3C:4D:5E"), std::string::npos) << masked->body;
  EXPECT_EQ(masked->body.find(played.sim.imsi), std::string::npos) << masked->body;

  for (const char* refused : {"/api/recording?minutes=0", "/api/recording?minutes=61", "/api/recording?minutes=x",
                              "/api/recording?hours=1"}) {
    const auto bad = serve.Send("GET", refused, serve.Allowed());
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400) << refused << " " << bad->body;
  }
}

TEST(ServeStream, ASlowClientIsCutOffAndDelaysNobody) {
  netconnect::host::serve::ServeOptions options;
  options.limits.queue = 64;
  ServeUnderTest serve(options);
  RawStream slow(serve, 4096);  // connects and never reads
  RawStream reader(serve);
  ASSERT_TRUE(slow.Connected() && reader.Connected());
  // Both are subscribed once the history (the default timeline) has reached the reader.
  ASSERT_EQ(reader.ReadUntil("\nid: ", 4, Clock::now() + std::chrono::seconds(10)), 4u);
  const std::string padding(8000, 'p');
  // 16 MB in all: far beyond what the slow client's socket buffers hold, so its queue fills.
  constexpr std::size_t kBatches = 100;
  constexpr std::size_t kBatch = 20;
  // If the slow client held delivery up, a batch would wait at least its write timeout (2 s).
  constexpr auto kBound = std::chrono::milliseconds(1500);
  Clock::duration worst{};
  std::size_t received = 0;
  for (std::size_t batch = 0; batch < kBatches; ++batch) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < kBatch; ++i) {
      serve.Server().Hub().Publish(R"({"command":"watch","n":)" + std::to_string(i) + R"(,"pad":")" + padding + "\"}");
    }
    received += reader.ReadUntil("\nid: ", kBatch, start + std::chrono::seconds(10));
    worst = std::max(worst, Clock::now() - start);
  }
  EXPECT_EQ(received, kBatches * kBatch);
  EXPECT_LT(worst, kBound) << "a batch took " << std::chrono::duration_cast<std::chrono::milliseconds>(worst).count()
                           << " ms to reach the reading client";
  EXPECT_GE(serve.Server().Hub().CutOff(), 1u) << "the client that stopped reading was never cut off";
}

TEST(ServeStream, TheNumberOfStreamsIsBounded) {
  netconnect::host::serve::ServeOptions options;
  options.limits.clients = 2;
  ServeUnderTest serve(options);
  RawStream first(serve);
  RawStream second(serve);
  ASSERT_EQ(first.ReadUntil("id: 4\n", 1, Clock::now() + std::chrono::seconds(10)), 1u);
  ASSERT_EQ(second.ReadUntil("id: 4\n", 1, Clock::now() + std::chrono::seconds(10)), 1u);
  RawStream third(serve);
  EXPECT_EQ(third.ReadUntil("HTTP/1.1 503", 1, Clock::now() + std::chrono::seconds(10)), 1u) << third.Received();
}

// ---- the real binary: the URL first, and a clean end on SIGTERM ----

TEST(ServeProcess, PrintsItsUrlAndStopsOnSigterm) {
  const auto end = netconnect::test::RunAndInterrupt(NC_TEST_HOST, {"--json", "serve"}, {},
                                                     {"\n", SIGTERM, std::chrono::seconds(10)});
  EXPECT_FALSE(end.timedOut) << "serve did not print its URL, or did not end within 10 s of SIGTERM";
  // Ended the normal way, and the exit code tells which signal asked for it.
  EXPECT_EQ(end.exitCode, 128 + SIGTERM) << "signal " << end.signal << ": " << end.err;
  const std::string& text = end.out;
  const json first = json::parse(text.substr(0, text.find('\n')));
  EXPECT_EQ(first["command"], "serve");
  EXPECT_EQ(first["address"], "127.0.0.1");
  EXPECT_EQ(first["url"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_NE(first["url"].get<std::string>().find("/?token="), std::string::npos);
}

}  // namespace
