// watch: connection events as they arrive, by both paths of the event tap: one line per
// event, naming the paths that delivered it, or with --each-path one line per arrival.
#include <netconnect/netconnect.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "host/commands/commands.h"
#include "host/session/event_tap.h"
#include "host/session/signals.h"
#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_timeline.h"

namespace netconnect::host {

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kDefaultTimeoutSeconds = 10;
// The longest --timeout: in nanoseconds past the clock's now it still fits the clock's 64 bits.
constexpr long long kMaxTimeoutSeconds = 2147483647;
// How often the waiting thread looks at the timeline between arrivals.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// A back-end hands one report to every sink in turn on its own thread, so the second
// path's copy follows the first at once; one that has waited this long came by one path.
constexpr auto kPairWindow = std::chrono::milliseconds(200);

// Texts the callback's flat record holds as empty may reach the listener as null.
bool SameValue(const FieldValue& a, const FieldValue& b) {
  const auto blank = [](const FieldValue& v) {
    return std::holds_alternative<std::nullptr_t>(v) ||
           (std::holds_alternative<std::string>(v) && std::get<std::string>(v).empty());
  };
  return a == b || (blank(a) && blank(b));
}

bool SameDetails(const std::vector<Field>& a, const std::vector<Field>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || !SameValue(a[i].value, b[i].value)) return false;
  }
  return true;
}

// An arrival waiting for its copy on the other path.
struct PendingArrival {
  std::thread::id thread;
  Clock::time_point at;
  std::string via;
  int code = 0;
  std::string event;
  std::vector<Field> details;
};

enum class End { Count, Timeout, Played, Interrupted };

const char* EndText(End end) {
  switch (end) {
    case End::Count:
      return "the count was reached";
    case End::Timeout:
      return "the timeout passed";
    case End::Played:
      return "the simulated back-ends have nothing more to report";
    case End::Interrupted:
      return "interrupted";
  }
  return "";
}

// What one watch shares with the back-end threads that report to it.
class Watch final : public EventReceiver {
 public:
  Watch(Output& out, std::optional<long long> limit, bool eachPath)
      : m_out(out), m_limit(limit), m_eachPath(eachPath), m_start(Clock::now()) {}

  void Restart() {
    std::lock_guard lock(m_mutex);
    m_start = Clock::now();
  }

  // Prints one line per event, or per arrival with --each-path, unless the count is
  // already reached.
  void Arrive(const char* via, int code, const char* event, std::vector<Field> details) override {
    std::lock_guard lock(m_mutex);
    PendingArrival arrival{std::this_thread::get_id(), Clock::now(), via, code, event, std::move(details)};
    if (m_eachPath) {
      Print(arrival, arrival.via);
      return;
    }
    const auto same = std::find_if(m_pending.begin(), m_pending.end(),
                                   [&](const PendingArrival& p) { return p.thread == arrival.thread; });
    if (same != m_pending.end()) {
      PendingArrival first = std::move(*same);
      m_pending.erase(same);
      if (first.via != arrival.via && first.code == arrival.code && first.event == arrival.event &&
          SameDetails(first.details, arrival.details)) {
        Print(first, "callback,listener");
        return;
      }
      Print(first, first.via);
    }
    m_pending.push_back(std::move(arrival));
  }

  // Prints the arrivals whose copy has not come within the pair window, or all of them.
  void PrintUnpaired(bool all) {
    std::lock_guard lock(m_mutex);
    PrintUnpairedLocked(all ? Clock::time_point::max() : Clock::now() - kPairWindow);
  }

  // Waits for the count, the deadline, the end of the timeline or a stop request (a signal).
  End Wait(std::optional<Clock::time_point> deadline, const netconnect::sim::TimelinePlayer* timeline,
           const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
      PrintUnpairedLocked(Clock::now() - kPairWindow);
      if (m_limit && m_printed >= *m_limit) return End::Count;
      if (stop.stop_requested()) return End::Interrupted;
      // Reports are synchronous: once the timeline is played, every arrival is printed.
      if (timeline != nullptr && timeline->Finished()) return End::Played;
      const auto now = Clock::now();
      if (deadline && now >= *deadline) return End::Timeout;
      const auto wake = now + kPollInterval;
      m_arrived.wait_until(lock, stop, deadline ? std::min(*deadline, wake) : wake, [] { return false; });
    }
  }

  long long Printed() const {
    std::lock_guard lock(m_mutex);
    return m_printed;
  }
  double Seconds() const {
    std::lock_guard lock(m_mutex);
    return std::chrono::duration<double>(Clock::now() - m_start).count();
  }

 private:
  void Print(const PendingArrival& arrival, const std::string& via) {
    if (m_limit && m_printed >= *m_limit) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(arrival.at - m_start);
    m_out.StreamItem(ArrivalFields(elapsed, via.c_str(), arrival.code, arrival.event.c_str(), arrival.details));
    ++m_printed;
    // Only the count needs the waiting thread at once; it finds the rest by itself, and a
    // wake-up per line would cost every event a switch of threads.
    if (m_limit && m_printed >= *m_limit) m_arrived.notify_all();
  }

  // Those that arrived before `before`, oldest first.
  void PrintUnpairedLocked(Clock::time_point before) {
    while (!m_pending.empty()) {
      const auto oldest = std::min_element(m_pending.begin(), m_pending.end(),
                                           [](const auto& a, const auto& b) { return a.at < b.at; });
      if (oldest->at >= before) return;
      PendingArrival arrival = std::move(*oldest);
      m_pending.erase(oldest);
      Print(arrival, arrival.via);
    }
  }

  Output& m_out;
  const std::optional<long long> m_limit;
  const bool m_eachPath;
  Clock::time_point m_start;
  mutable std::mutex m_mutex;
  std::condition_variable_any m_arrived;
  std::vector<PendingArrival> m_pending;
  long long m_printed = 0;
};

bool AllBackendsSimulated() {
  return netconnect::sim::FindBackend("dialup") != nullptr && netconnect::sim::FindBackend("wlan") != nullptr &&
         netconnect::sim::FindBackend("ndis") != nullptr;
}

// Undoes, in reverse, whatever the watch set up, also when a step throws.
class WatchScope {
 public:
  WatchScope(INetConnectService& service, Watch& watch, EventNaming naming) : m_tap(service, watch, naming) {}
  // The timeline first, so nothing new arrives while the tap unregisters.
  ~WatchScope() { m_timeline.Stop(); }
  WatchScope(const WatchScope&) = delete;
  WatchScope& operator=(const WatchScope&) = delete;

  bool Register() { return m_tap.Register(); }
  netconnect::sim::TimelinePlayer& Timeline() { return m_timeline; }

 private:
  EventTap m_tap;
  netconnect::sim::TimelinePlayer m_timeline;
};

}  // namespace

int RunWatch(Context& ctx) {
  const auto count = ctx.Args().Number("--count");
  const auto timeout = ctx.Args().Number("--timeout").value_or(kDefaultTimeoutSeconds);
  if (count && *count < 1) throw UsageError("--count needs a number of events of at least 1");
  if (timeout < 0 || timeout > kMaxTimeoutSeconds) {
    throw UsageError("--timeout needs a number of seconds from 0 (no limit) to " + std::to_string(kMaxTimeoutSeconds));
  }

  const bool eachPath = ctx.Args().Flag("--each-path");
  ctx.Out().CheckFields(ArrivalFieldNames());

  INetConnectService& service = ctx.Service();
  Watch watch(ctx.Out(), count, eachPath);
  End end = End::Timeout;
  {
    const BackendDirectory& backends = ctx.Backends();
    const bool withSource = ctx.Out().Json() || ctx.Out().FieldsChosen() || backends.MixesSources();
    WatchScope scope(service, watch, {&backends, withSource});
    if (!scope.Register()) {
      ctx.Out().Error("the service refused the callback or the listener", kExitFalse);
      return kExitFalse;
    }
    ctx.Out().Say("Watching events" + (count ? " until " + std::to_string(*count) + " have arrived" : std::string()) +
                  (timeout > 0 ? ", for at most " + std::to_string(timeout) + " s" : std::string()) +
                  " (Ctrl-C stops). " +
                  (eachPath ? "Each event arrives twice: via the service's callback and via the listener."
                            : "One line per event; via= names the paths that delivered it."));
    const bool simulated = AllBackendsSimulated();
    watch.Restart();
    scope.Timeline().Start();
    std::optional<Clock::time_point> deadline;
    if (timeout > 0) deadline = Clock::now() + std::chrono::seconds(timeout);
    end = watch.Wait(deadline, simulated ? &scope.Timeline() : nullptr, RunStopToken());
  }
  // Every report has returned: what still waits for a copy came by one path only.
  if (end != End::Count) watch.PrintUnpaired(true);
  if (count && watch.Printed() >= *count) end = End::Count;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", watch.Seconds());
  const std::string what = eachPath ? " arrivals" : " events";
  // A count that was asked for and not reached is an answer of "not all events came".
  if (count && end != End::Count && end != End::Interrupted) {
    ctx.Out().Error("only " + std::to_string(watch.Printed()) + " of " + std::to_string(*count) + what +
                        " arrived in " + seconds + " s: " + EndText(end),
                    kExitFalse);
    return kExitFalse;
  }
  ctx.Out().Note(std::to_string(watch.Printed()) + what + " in " + seconds + " s; stopped because " + EndText(end) +
                 ". Callback and listener unregistered, timeline stopped.");
  return kExitOk;
}

}  // namespace netconnect::host
