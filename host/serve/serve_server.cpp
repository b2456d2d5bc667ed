#include "host/serve/serve_server.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/event_tap.h"
#include "host/exit_codes.h"
#include "host/host_session.h"
#include "host/output.h"
#include "host/serve/access_token.h"
#include "host/serve/command_runner.h"
#include "host/serve/memory_stream.h"
#include "host/serve/request_guard.h"
#include "host/serve/web_assets.h"
#include "platform/siblings/sim_timeline.h"

namespace netconnect::host::serve {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// How long a stream waits for news before it sends a keep-alive comment, which is
// also how soon a vanished client is noticed and its place freed.
constexpr auto kKeepAlive = std::chrono::seconds(5);
// A client that cannot take a write for this long is cut off.
constexpr time_t kWriteTimeoutSeconds = 2;
// Threads for requests beyond those the streams hold.
constexpr std::size_t kRequestThreads = 8;

// A listing or carrier answer: GET PATH runs COMMAND; each query parameter it accepts
// becomes a word of the command line.
struct QueryRoute {
  std::string path;
  std::string command;
  std::map<std::string, std::function<std::string(const std::string&)>> parameters;
};

std::string Option(const std::string& name, const std::string& value) { return "--" + name + "=" + value; }

const std::vector<QueryRoute>& QueryRoutes() {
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
  static const std::vector<Asset> assets = WebAssets();
  return assets;
}

std::vector<Route> AllRoutes() {
  std::vector<Route> routes;
  for (const auto& asset : PageAssets()) routes.push_back({"GET", asset.path});
  for (const auto& r : QueryRoutes()) routes.push_back({"GET", r.path});
  routes.push_back({"GET", "/api/events"});
  for (const auto& r : CommandRoutes()) routes.push_back({"POST", r.path});
  return routes;
}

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

class ServeServer::Impl final : public EventReceiver {
 public:
  Impl(HostSession& session, ServeOptions options)
      : m_session(session),
        m_options(std::move(options)),
        m_token(NewAccessToken()),
        m_hub(m_options.limits),
        m_runner(session),
        m_start(Clock::now()) {}

  ~Impl() override { Stop(); }

  void Start() {
    const std::size_t threads = m_options.limits.clients + kRequestThreads;
    m_http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    m_http.set_payload_max_length(m_options.maxBodyBytes);
    m_http.set_write_timeout(kWriteTimeoutSeconds, 0);
    m_http.set_keep_alive_timeout(2);
    // Events are small writes that must go out at once, not wait for the previous one's ACK.
    m_http.set_tcp_nodelay(true);
    m_http.set_default_headers({{"Cache-Control", "no-store"},
                                {"X-Content-Type-Options", "nosniff"},
                                {"X-Frame-Options", "DENY"},
                                {"Referrer-Policy", "no-referrer"},
                                {"Content-Security-Policy",
                                 "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                                 "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"}});
    const std::string& address = m_options.listen.address;
    if (m_options.listen.port == 0) {
      m_port = m_http.bind_to_any_port(address);
    } else {
      m_port = m_http.bind_to_port(address, m_options.listen.port) ? m_options.listen.port : -1;
    }
    if (m_port <= 0) {
      throw std::runtime_error("cannot listen on " + m_options.listen.Authority(m_options.listen.port));
    }
    m_guard = std::make_unique<RequestGuard>(m_token, m_options.listen.HostNames(m_port), AllRoutes());
    Routes();
    m_tap = std::make_unique<EventTap>(*m_session.Service(), *this);
    if (!m_tap->Register()) {
      m_tap.reset();
      throw std::runtime_error("the service refused the event callback or the listener");
    }
    m_thread = std::thread([this] { m_http.listen_after_bind(); });
    // A stop before the loop runs would be lost and leave it waiting in accept for good.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!m_http.is_running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_timeline.Start();
  }

  void Stop() {
    std::lock_guard lock(m_stopMutex);
    if (m_stopped) return;
    m_stopped = true;
    // Streams end first, so no worker thread waits on the hub while the pool shuts down.
    m_hub.Close();
    m_http.stop();
    if (m_thread.joinable()) m_thread.join();
    // Then the events: the timeline, then the registrations.
    m_timeline.Stop();
    m_tap.reset();
  }

  int Port() const { return m_port; }
  const std::string& Token() const { return m_token; }
  std::string Url() const { return "http://" + m_options.listen.Authority(m_port) + "/?token=" + m_token; }
  EventHub& Hub() { return m_hub; }

  // An event from a back-end thread: the object watch prints, on to every stream.
  void Arrive(const char* via, int code, const char* event, std::vector<Field> details) override {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start);
    MemoryStream stream;
    if (stream.File() == nullptr) return;
    Output(true, stream.File(), "watch").Record(ArrivalFields(elapsed, via, code, event, std::move(details)));
    m_hub.Publish(stream.Text());
  }

 private:
  void Routes() {
    m_http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return Guard(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
    });
    // What the library refuses by itself (an oversized body) gets a body like ours.
    m_http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) {
        const std::string reason = res.status == 413 ? "the request body is too large" : "refused";
        res.set_content(ErrorObject("", reason, -1), "application/json");
      }
    });
    for (const auto& asset : PageAssets()) {
      m_http.Get(asset.path, [&asset](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(asset.content), asset.contentType);
      });
    }
    for (const auto& route : QueryRoutes()) {
      m_http.Get(route.path, [this, &route](const httplib::Request& req, httplib::Response& res) {
        std::vector<std::string> words;
        for (const auto& [name, value] : req.params) {
          const auto known = route.parameters.find(name);
          if (known == route.parameters.end()) {
            Answer(res, route.command, {kExitUsage, {}, "unknown query parameter '" + name + "'"});
            return;
          }
          words.push_back(known->second(value));
        }
        Answer(res, route.command, m_runner.Run(route.command, words));
      });
    }
    m_http.Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) { Stream(req, res); });
    for (const auto& route : CommandRoutes()) {
      m_http.Post(route.path,
                  [this, &route](const httplib::Request& req, httplib::Response& res) { Command(route, req, res); });
    }
  }

  // True when the request may go on to its handler; otherwise `res` holds the refusal.
  bool Guard(const httplib::Request& req, httplib::Response& res) {
    RequestFacts facts{req.method,
                       req.path,
                       req.get_header_value("Host"),
                       req.get_header_value("Origin"),
                       req.get_header_value("Cookie"),
                       req.get_header_value("Authorization"),
                       req.get_param_value("token")};
    const Verdict verdict = m_guard->Check(facts);
    if (verdict.status != 0) {
      res.status = verdict.status;
      if (verdict.status == 405) {
        for (const auto& route : AllRoutes()) {
          if (route.path == req.path) res.set_header("Allow", route.method);
        }
      }
      res.set_content(ErrorObject("", verdict.reason, -1), "application/json");
      return false;
    }
    if (verdict.tokenInUrl) {
      // From now on the cookie carries it; the address bar and history lose it.
      res.status = 303;
      res.set_header("Set-Cookie", m_guard->CookieHeader());
      res.set_header("Location", "/");
      return false;
    }
    return true;
  }

  void Answer(httplib::Response& res, const std::string& command, const CommandAnswer& answer) {
    res.status = answer.json.empty() && answer.exitCode < kExitUsage ? 502 : StatusOf(answer.exitCode);
    res.set_header("X-NetConnect-Exit-Code", std::to_string(answer.exitCode));
    if (!answer.json.empty()) {
      res.set_content(answer.json, "application/json");
    } else {
      res.set_content(ErrorObject(command, answer.error, answer.exitCode), "application/json");
    }
  }

  void Command(const CommandRoute& route, const httplib::Request& req, httplib::Response& res) {
    const std::string name = route.command.empty() ? "timeline" : route.command;
    const std::string type = req.get_header_value("Content-Type");
    if (!req.body.empty() && type.rfind("application/json", 0) != 0) {
      res.status = 415;
      res.set_content(ErrorObject(name, "a command's body is a JSON object (application/json)", -1),
                      "application/json");
      return;
    }
    const json body = req.body.empty() ? json::object() : json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
      Answer(res, name, {kExitUsage, {}, "the body must be a JSON object"});
      return;
    }
    std::vector<std::string> words;
    for (const auto& [member, value] : body.items()) {
      if (std::find(route.members.begin(), route.members.end(), member) == route.members.end()) {
        Answer(res, name, {kExitUsage, {}, "unknown member '" + member + "'"});
        return;
      }
      if (value.is_string()) {
        words.push_back(Option(member, value.get<std::string>()));
      } else if (value.is_number_integer()) {
        words.push_back(Option(member, std::to_string(value.get<long long>())));
      } else {
        Answer(res, name, {kExitUsage, {}, "'" + member + "' must be a text or a whole number"});
        return;
      }
    }
    CommandAnswer answer;
    if (route.command.empty()) {
      m_timeline.Start();
      MemoryStream stream;
      if (stream.File() != nullptr) Output(true, stream.File(), "timeline").Record({{"started", true}});
      answer.json = stream.Text();
    } else {
      answer = m_runner.Run(route.command, words);
    }
    // Every open page hears what was done, not only the one that asked.
    if (!answer.json.empty()) m_hub.Publish(answer.json);
    Answer(res, name, answer);
  }

  void Stream(const httplib::Request& req, httplib::Response& res) {
    std::uint64_t after = 0;
    const std::string last =
        req.has_header("Last-Event-ID") ? req.get_header_value("Last-Event-ID") : req.get_param_value("after");
    try {
      if (!last.empty()) after = std::stoull(last);
    } catch (const std::exception&) {
      res.status = 400;
      res.set_content(ErrorObject("", "Last-Event-ID must be an event number", -1), "application/json");
      return;
    }
    std::shared_ptr<EventHub::Subscription> subscription = m_hub.Subscribe(after);
    if (!subscription) {
      res.status = 503;
      res.set_header("Retry-After", "5");
      res.set_content(ErrorObject("", "too many event streams are open", -1), "application/json");
      return;
    }
    res.set_chunked_content_provider("text/event-stream",
                                     [subscription, first = true](std::size_t, httplib::DataSink& sink) mutable {
                                       std::string text;
                                       if (first)
                                         text = "retry: 1000\n\n";  // a dropped page comes back within a second
                                       first = false;
                                       const auto items = subscription->Next(kKeepAlive);
                                       if (!items) {
                                         // Closed: the stream ends. Cut off: the connection drops, and the page
                                         // resumes.
                                         return false;
                                       }
                                       for (const auto& item : *items)
                                         text += "id: " + std::to_string(item.id) + "\ndata: " + item.line + "\n\n";
                                       if (text.empty()) text = ": keep-alive\n\n";
                                       return sink.write(text.data(), text.size());
                                     });
  }

  HostSession& m_session;
  const ServeOptions m_options;
  const std::string m_token;
  EventHub m_hub;
  CommandRunner m_runner;
  const Clock::time_point m_start;
  httplib::Server m_http;
  std::unique_ptr<RequestGuard> m_guard;
  std::unique_ptr<EventTap> m_tap;
  netconnect::sim::TimelinePlayer m_timeline;
  std::thread m_thread;
  int m_port = -1;
  std::mutex m_stopMutex;
  bool m_stopped = false;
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
