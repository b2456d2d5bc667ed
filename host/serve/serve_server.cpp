/*
 * Serves one HostSession to a web page over HTTP: assets, listings, commands, recordings and a
 * live event stream. The front calls Admit on its network thread, where the guard may refuse or
 * redirect, then Answer on a worker, which picks the route and passes command lines to m_runner.
 * Back-end events take another way: Arrive feeds m_pairing, whose callback is Publish, which hands
 * the printed line to the hub that the streams read from. Start binds the port first because the
 * guard needs it; Stop closes the hub before the front, since open streams hold workers.
 */
#include "host/serve/serve_server.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "host/cli/exit_codes.h"
#include "host/cli/output.h"
#include "host/cli/version_record.h"
#include "host/serve/access_token.h"
#include "host/serve/command_runner.h"
#include "host/serve/http_front.h"
#include "host/serve/memory_stream.h"
#include "host/serve/request_guard.h"
#include "host/serve/strict_head.h"
#include "host/serve/web_assets.h"
#include "host/session/event_pairing.h"
#include "host/session/event_tap.h"
#include "host/session/host_session.h"
#include "host/session/recording_mask.h"
#include "host/session/scenario_recorder.h"
#include "host/session/scenario_writer.h"
#include "platform/siblings/sim_timeline.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::host::serve {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// How long a stream waits for news before it sends a keep-alive comment, which is
// also how soon a vanished client is noticed and its place freed.
constexpr auto kKeepAlive = std::chrono::seconds(5);
// Threads for requests beyond those the streams hold.
constexpr std::size_t kRequestThreads = 8;
// How often events that came by one path only are looked for.
constexpr auto kUnpairedPoll = std::chrono::milliseconds(50);
// What the page's Record button may download: the last hour, at most this many events.
constexpr auto kMostRecorded = std::chrono::minutes(60);
constexpr std::size_t kMostRecordedEvents = 100'000;

// A listing or carrier answer: GET PATH runs COMMAND; each query parameter it accepts
// becomes a word of the command line.
struct QueryRoute {
  std::string path;
  std::string command;
  // Maps a parameter's name to the function that turns its value into one word; a name not listed
  // here is refused.
  std::map<std::string, std::function<std::string(const std::string&)>> parameters;
};

// Name and value make up one word, "--type=x", so a value that starts with dashes still sits
// behind its name.
std::string Option(const std::string& name, const std::string& value) { return "--" + name + "=" + value; }

const std::vector<QueryRoute>& QueryRoutes() {
  // ?via=handles becomes the flag --via-handles; another value V becomes --via=V.
  const auto viaHandles = [](const std::string& v) { return v == "handles" ? "--via-handles" : "--via=" + v; };
  static const std::vector<QueryRoute> routes = {
      {"/api/identity", "identity", {}},
      {"/api/status", "status", {{"via", viaHandles}}},
      {"/api/devices", "devices", {{"via", viaHandles}}},
      {"/api/imsi", "imsi", {{"length", [](const std::string& v) { return Option("length", v); }}}},
      {"/api/roaming", "roaming", {}},
      {"/api/features", "features", {{"check", [](const std::string& v) { return Option("check", v); }}}},
      {"/api/ready", "ready", {{"type", [](const std::string& v) { return Option("type", v); }}}},
  };
  return routes;
}

// A command: POST PATH with a JSON object whose members become the command's options.
struct CommandRoute {
  std::string path;
  std::string command;  // "" for the timeline, which is the server's own
  std::vector<std::string> members;
};

const std::vector<CommandRoute>& CommandRoutes() {
  static const std::vector<CommandRoute> routes = {
      {"/api/connect", "connect", {"type", "param"}},
      {"/api/disconnect", "disconnect", {"type", "name"}},
      {"/api/cancel", "cancel", {"type"}},
      {"/api/timeline", "", {}},
  };
  return routes;
}

const std::vector<Asset>& PageAssets() {
  // Built on first use; C++ lets one thread initialise a static local while others wait, so
  // workers may call this at once.
  static const std::vector<Asset> assets = WebAssets();
  return assets;
}

// Feeds both the guard and the Allow header of a 405. /api/timeline is listed twice: GET tells its
// facts, POST plays it.
std::vector<Route> AllRoutes() {
  std::vector<Route> routes;
  for (const auto& asset : PageAssets()) routes.push_back({"GET", asset.path});
  for (const auto& r : QueryRoutes()) routes.push_back({"GET", r.path});
  routes.push_back({"GET", "/api/events"});
  routes.push_back({"GET", "/api/timeline"});
  routes.push_back({"GET", "/api/recording"});
  routes.push_back({"GET", "/api/version"});
  for (const auto& r : CommandRoutes()) routes.push_back({"POST", r.path});
  return routes;
}

// An empty command or a negative exit code leaves its member out, as Refusal wants for requests
// that ran no command. The replace handler keeps dump from throwing on invalid UTF-8, which an
// echoed query parameter name can contain once its %-escapes are decoded.
std::string ErrorObject(const std::string& command, const std::string& error, int exitCode) {
  json object = json::object();
  if (!command.empty()) object["command"] = command;
  object["error"] = error;
  if (exitCode >= 0) object["exit_code"] = exitCode;
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

int StatusOf(int exitCode) {
  switch (exitCode) {
    case kExitOk:
    case kExitFalse:
      return 200;  // an answer, also when it is "false"
    case kExitUsage:
      return 400;
    case kExitLoadFailure:
      return 502;
    default:
      return 500;
  }
}

}  // namespace

// Handler of the front and receiver of the tap in one object, so the network thread, the workers
// and back-end threads may be inside it at once. m_pairingMutex guards the pairing and m_stopMutex
// the shutdown.
class ServeServer::Impl final : public EventReceiver, public HttpHandler {
 public:
  // A stream holds its worker until it ends. With limits.clients at 4, say, there are 4 + 8 = 12
  // workers, so 4 open streams leave 8 for other requests. Members initialise in declaration
  // order, so m_options is filled before m_hub and m_front read it.
  Impl(HostSession& session, ServeOptions options)
      : m_session(session),
        m_options(std::move(options)),
        m_token(NewAccessToken()),
        m_hub(m_options.limits),
        m_runner(session),
        m_start(Clock::now()),
        m_front(*this, m_options.http, CommonHeaders(), m_options.limits.clients + kRequestThreads) {}

  ~Impl() override { Stop(); }

  void Start() {
    try {
      m_port = m_front.Listen(m_options.listen.address, m_options.listen.port);
    } catch (const std::runtime_error&) {
      throw std::runtime_error("cannot listen on " + m_options.listen.Authority(m_options.listen.port));
    }
    // Made only now because it checks against the bound port, which differs from the option when
    // that is 0. Admit uses m_guard without a null check, so it must be set before
    // m_front.Start().
    m_guard = std::make_unique<RequestGuard>(m_token, m_options.listen, m_port, AllRoutes());
    m_tap = std::make_unique<EventTap>(*m_session.Service(), *this, EventNaming{&m_session.Backends(), true});
    if (!m_tap->Register()) {
      m_tap.reset();
      throw std::runtime_error("the service refused the event callback or the listener");
    }
    // Beside the stream, what the page's Record button downloads: every event with its
    // role and whole record set, which the stream's lines do not keep.
    m_recorder = std::make_unique<ScenarioRecorder>(m_session.Container(), m_session.Backends());
    m_recorder->KeepOnly(kMostRecorded, kMostRecordedEvents);
    m_recorder->Start();
    m_front.Start();
    m_unpaired = std::jthread([this](const std::stop_token& stop) { PublishUnpaired(stop); });
    // Started last, so the tap and the recorder are in place for its first events.
    m_timeline.Start();
  }

  void Stop() {
    // Held for the whole shutdown, so a second caller returns only once the first has finished.
    std::lock_guard lock(m_stopMutex);
    if (m_stopped) return;
    m_stopped = true;
    // Streams end first, so no worker thread waits on the hub while the front stops.
    m_hub.Close();
    m_front.Stop();
    // Then the events: the timeline, then the registrations.
    m_timeline.Stop();
    // Null when Start failed or was not called.
    if (m_recorder) m_recorder->Stop();
    m_tap.reset();
    // Replacing the jthread requests its stop and joins it, so PublishUnpaired makes its last
    // flush before this returns.
    m_unpaired = {};
  }

  int Port() const { return m_port; }
  const std::string& Token() const { return m_token; }
  // Meaningful only after Start, when the port is known. Opening it makes Admit set the cookie and
  // redirect to "/".
  std::string Url() const { return "http://" + m_options.listen.Authority(m_port) + "/?token=" + m_token; }
  EventHub& Hub() { return m_hub; }

  // An arrival from a back-end thread; each event goes on to the streams once, as watch prints it.
  void Arrive(const char* via, int code, const char* event, std::vector<Field> details) override {
    // Keeps this apart from PublishUnpaired, which flushes the same pairing from its own thread.
    std::lock_guard lock(m_pairingMutex);
    m_pairing.Arrive({std::this_thread::get_id(), Clock::now(), via, code, event, std::move(details)});
  }

  std::optional<HttpResponse> Admit(const HttpRequest& head) override {
    // The query's token is handed over for GET / only; on other requests the guard sees it as
    // absent.
    const Verdict verdict = m_guard->Check({head.method, head.path, head.Header("Host"), head.Header("Origin"),
                                            head.Header("Cookie"), head.Header("Authorization"),
                                            head.method == "GET" && head.path == "/" ? head.Query("token") : ""});
    if (verdict.status != 0) {
      HttpResponse refusal = Refusal(verdict.status, verdict.reason);
      if (verdict.status == 405) {
        // A path with several methods gets one Allow header for each: /api/timeline gets GET and
        // POST.
        for (const auto& route : AllRoutes()) {
          if (route.path == head.path) refusal.headers.emplace_back("Allow", route.method);
        }
      }
      return refusal;
    }
    if (verdict.tokenInUrl) {
      // From now on the cookie carries it; the address bar and history lose it.
      return HttpResponse{303, {{"Set-Cookie", m_guard->CookieHeader()}, {"Location", "/"}}, {}, {}};
    }
    return std::nullopt;
  }

  HttpResponse Answer(const HttpRequest& request) override {
    for (const auto& asset : PageAssets()) {
      if (request.path == asset.path)
        return {200, {{"Content-Type", asset.contentType}}, std::string(asset.content), {}};
    }
    for (const auto& route : QueryRoutes()) {
      if (request.path == route.path) return Listing(route, request);
    }
    // The one path here whose method matters, as its POST is a command matched further down. For
    // the others Admit has already settled the method.
    if (request.method == "GET" && request.path == "/api/timeline") return TimelineFacts();
    if (request.path == "/api/recording") return Recording(request);
    if (request.path == "/api/version") return Own("version", VersionFields(m_session));
    for (const auto& route : CommandRoutes()) {
      if (request.path == route.path) return Command(route, request);
    }
    if (request.path == "/api/events") return Stream(request);
    return Refusal(404, "no such path");  // the guard lets only known paths through
  }

  HttpResponse Refusal(int status, const std::string& reason) override {
    return {status, {{"Content-Type", "application/json"}}, ErrorObject("", reason, -1), {}};
  }

 private:
  static HttpFields CommonHeaders() {
    return {{"Cache-Control", "no-store"},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"Content-Security-Policy",
             "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
             "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"}};
  }

  static HttpResponse AnswerOf(const std::string& command, const CommandAnswer& answer) {
    HttpResponse response;
    // An answer without JSON and with a code below kExitUsage becomes a 502, whatever StatusOf
    // would say; otherwise StatusOf decides from the exit code.
    response.status = answer.json.empty() && answer.exitCode < kExitUsage ? 502 : StatusOf(answer.exitCode);
    response.headers = {{"Content-Type", "application/json"},
                        {"X-NetConnect-Exit-Code", std::to_string(answer.exitCode)}};
    response.body = !answer.json.empty() ? answer.json : ErrorObject(command, answer.error, answer.exitCode);
    return response;
  }

  HttpResponse Listing(const QueryRoute& route, const HttpRequest& request) {
    std::vector<std::string> words;
    for (const auto& [name, value] : request.query) {
      // /api/ready?type=x runs "ready" with the word --type=x. An unknown name refuses the request
      // before anything runs, while a repeated name adds a word each time, in the query's order.
      const auto known = route.parameters.find(name);
      if (known == route.parameters.end()) {
        return AnswerOf(route.command, {kExitUsage, {}, "unknown query parameter '" + name + "'"});
      }
      words.push_back(known->second(value));
    }
    return AnswerOf(route.command, m_runner.Run(route.command, words));
  }

  HttpResponse Command(const CommandRoute& route, const HttpRequest& request) {
    const std::string name = route.command.empty() ? "timeline" : route.command;
    if (!request.body.empty() && !IsJsonMediaType(request.Header("Content-Type"))) {
      return {415,
              {{"Content-Type", "application/json"}},
              ErrorObject(name, "a command's body is a JSON object (application/json)", -1),
              {}};
    }
    // With exceptions off, a parse error yields a discarded value, which is_object() rejects along
    // with arrays, texts and numbers. An empty body counts as {}.
    const json body = request.body.empty() ? json::object() : json::parse(request.body, nullptr, false);
    if (!body.is_object()) return AnswerOf(name, {kExitUsage, {}, "the body must be a JSON object"});
    std::vector<std::string> words;
    // {"type":"x","name":"y"} becomes --name=y --type=x, since this json type keeps members sorted
    // by key. Fractions (even 3.0), booleans, null and nested values are refused.
    for (const auto& [member, value] : body.items()) {
      if (std::find(route.members.begin(), route.members.end(), member) == route.members.end()) {
        return AnswerOf(name, {kExitUsage, {}, "unknown member '" + member + "'"});
      }
      if (value.is_string()) {
        words.push_back(Option(member, value.get<std::string>()));
      } else if (value.is_number_integer()) {
        words.push_back(Option(member, std::to_string(value.get<long long>())));
      } else {
        return AnswerOf(name, {kExitUsage, {}, "'" + member + "' must be a text or a whole number"});
      }
    }
    CommandAnswer answer;
    if (route.command.empty()) {
      m_timeline.Start();
      MemoryStream stream;
      // Output is a temporary here, so it is gone before Text() reads what it printed.
      if (stream.File() != nullptr) Output(true, stream.File(), "timeline").Record({{"started", true}});
      answer.json = stream.Text();
    } else {
      answer = m_runner.Run(route.command, words);
    }
    // Every open page hears what was done, not only the one that asked.
    if (!answer.json.empty()) m_hub.Publish(answer.json);
    return AnswerOf(name, answer);
  }

  // An answer of serve's own, printed as the command line prints COMMAND's record.
  static HttpResponse Own(const std::string& command, const std::vector<Field>& fields) {
    MemoryStream stream;
    if (stream.File() == nullptr) return AnswerOf(command, {kExitError, {}, "no memory for the answer"});
    Output(true, stream.File(), command).Record(fields);
    return AnswerOf(command, {kExitOk, stream.Text(), {}});
  }

  // Whether the scenario has a timeline to play again, so the page offers it only then.
  static HttpResponse TimelineFacts() {
    const auto events = netconnect::sim::World::Instance().Snapshot()->timeline.size();
    return Own("timeline", {{"events", static_cast<long long>(events)}});
  }

  // GET /api/recording?minutes=N[&anonymise=1]: the last N minutes as a scenario file.
  HttpResponse Recording(const HttpRequest& request) {
    for (const auto& [name, value] : request.query) {
      if (name != "minutes" && name != "anonymise") {
        return AnswerOf("record", {kExitUsage, {}, "unknown query parameter '" + name + "'"});
      }
    }
    // An absent or empty value means 10 minutes.
    const std::string text = request.Query("minutes").empty() ? "10" : request.Query("minutes");
    const long long most = std::chrono::duration_cast<std::chrono::minutes>(kMostRecorded).count();
    long long minutes = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    // "10" passes; "10m" leaves end short of the last character, and "0" and "61" are out of
    // range.
    if (ec != std::errc() || end != text.data() + text.size() || minutes < 1 || minutes > most) {
      return AnswerOf("record", {kExitUsage, {}, "minutes must be a whole number from 1 to " + std::to_string(most)});
    }
    netconnect::sim::Scenario recording = m_recorder->Last(std::chrono::minutes(minutes));
    recording.name = "serve-recording";
    // Only the value 1 turns the mask on. The digit count is worked out before Apply, while the
    // recording still holds the IMSI as recorded.
    if (request.Query("anonymise") == "1") {
      RecordingMask mask(MncDigits(recording.sim.imsi, recording.netinfo.networkCode));
      mask.Apply(recording);
    }
    std::ostringstream body;
    WriteScenario(recording, body);
    return {200,
            {{"Content-Type", "application/json"},
             {"Content-Disposition", "attachment; filename=\"netconnect-recording.json\""}},
            body.str(),
            {}};
  }

  HttpResponse Stream(const HttpRequest& request) {
    std::uint64_t after = 0;
    // A browser's EventSource sends Last-Event-ID when it reconnects, so the header goes before
    // ?after=, even when it is empty. With neither, after stays 0.
    const std::string last =
        request.HasHeader("Last-Event-ID") ? request.Header("Last-Event-ID") : request.Query("after");
    try {
      if (!last.empty()) after = std::stoull(last);
    } catch (const std::exception&) {
      return Refusal(400, "Last-Event-ID must be an event number");
    }
    // Subscribing before the response is returned means a full hub can still be answered with a
    // 503, as no stream head has gone out.
    std::shared_ptr<EventHub::Subscription> subscription = m_hub.Subscribe(after);
    if (!subscription) {
      HttpResponse busy = Refusal(503, "too many event streams are open");
      busy.headers.emplace_back("Retry-After", "5");
      return busy;
    }
    HttpResponse response{200, {{"Content-Type", "text/event-stream"}}, {}, {}};
    // The lambda shares ownership of the subscription, which so lives as long as the response that
    // carries it. It keeps its worker busy until Next reports the end or a write fails.
    response.stream = [subscription](const StreamWriter& write) {
      // A dropped page comes back within a second.
      if (!write("retry: 1000\n\n")) return;
      for (;;) {
        // No value means the end of the stream, while an empty list means kKeepAlive passed
        // without news. The latter is sent as a comment line, so that a failing write reveals a
        // client that has gone.
        const auto items = subscription->Next(kKeepAlive);
        // Closed: the stream ends. Cut off: the connection drops, and the page resumes.
        if (!items) return;
        std::string text;
        // Event 7 goes out as "id: 7", "data: LINE" and an empty line, which ends it. A line must
        // hold no line break, since that would end its data field early. All waiting items share
        // one write.
        for (const auto& item : *items) text += "id: " + std::to_string(item.id) + "\ndata: " + item.line + "\n\n";
        if (text.empty()) text = ": keep-alive\n\n";
        if (!write(text)) return;
      }
    };
    return response;
  }

  void Publish(const TapArrival& arrival, const std::string& via) {
    // Counted from the making of this object, not from Start.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(arrival.at - m_start);
    MemoryStream stream;
    if (stream.File() == nullptr) return;
    Output(true, stream.File(), "watch")
        .Record(ArrivalFields(elapsed, via.c_str(), arrival.code, arrival.event.c_str(), arrival.details));
    m_hub.Publish(stream.Text());
  }

  // An event that came by one path only goes on once its pair window has passed.
  void PublishUnpaired(const std::stop_token& stop) {
    // The mutex guards no data; wait_for needs one. The predicate stays false, so each wait lasts
    // the full kUnpairedPoll unless a stop request ends it early.
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock wait(mutex);
    while (!stop.stop_requested()) {
      stopped.wait_for(wait, stop, kUnpairedPoll, [] { return false; });
      std::lock_guard lock(m_pairingMutex);
      // Leaves arrivals younger than the pair window alone, as their partner may still come. With
      // the poll of 50 ms, a lone event goes on roughly that much after its window at the latest.
      m_pairing.Flush(Clock::now() - EventPairing::kPairWindow);
    }
    // After the stop no partner is waited for, so even fresh arrivals are passed on.
    std::lock_guard lock(m_pairingMutex);
    m_pairing.FlushAll();
  }

  HostSession& m_session;
  const ServeOptions m_options;
  const std::string m_token;
  EventHub m_hub;
  CommandRunner m_runner;
  const Clock::time_point m_start;
  std::unique_ptr<RequestGuard> m_guard;
  std::unique_ptr<EventTap> m_tap;
  std::mutex m_pairingMutex;
  // Its callback uses m_hub and m_start, which are declared earlier and so outlive it.
  EventPairing m_pairing{[this](const TapArrival& arrival, const std::string& via) { Publish(arrival, via); }};
  std::jthread m_unpaired;
  netconnect::sim::TimelinePlayer m_timeline;
  std::unique_ptr<ScenarioRecorder> m_recorder;
  // -1 until Start has bound the socket.
  int m_port = -1;
  std::mutex m_stopMutex;
  bool m_stopped = false;
  // Last: destroyed first, so no worker outlives what it answers from.
  HttpFront m_front;
};

ServeServer::ServeServer(HostSession& session, ServeOptions options)
    : m_impl(std::make_unique<Impl>(session, std::move(options))) {}
ServeServer::~ServeServer() = default;
void ServeServer::Start() { m_impl->Start(); }
void ServeServer::Stop() { m_impl->Stop(); }
int ServeServer::Port() const { return m_impl->Port(); }
const std::string& ServeServer::Token() const { return m_impl->Token(); }
std::string ServeServer::Url() const { return m_impl->Url(); }
EventHub& ServeServer::Hub() { return m_impl->Hub(); }

}  // namespace netconnect::host::serve
