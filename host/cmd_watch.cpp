// watch: connection events as they arrive, by both paths of the event tap.
#include <netconnect/netconnect.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/event_tap.h"
#include "host/signals.h"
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
  Watch(Output& out, std::optional<long long> limit) : m_out(out), m_limit(limit), m_start(Clock::now()) {}

  void Restart() {
    std::lock_guard lock(m_mutex);
    m_start = Clock::now();
  }

  // Prints one arrival unless the count is already reached; wakes the waiting thread.
  void Arrive(const char* via, int code, const char* event, std::vector<Field> details) override {
    std::lock_guard lock(m_mutex);
    if (m_limit && m_printed >= *m_limit) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start);
    m_out.StreamItem(ArrivalFields(elapsed, via, code, event, std::move(details)));
    ++m_printed;
    m_arrived.notify_all();
  }

  // Waits for the count, the deadline, the end of the timeline or a stop request (a signal).
  End Wait(std::optional<Clock::time_point> deadline, const netconnect::sim::TimelinePlayer* timeline,
           const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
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
  Output& m_out;
  const std::optional<long long> m_limit;
  Clock::time_point m_start;
  mutable std::mutex m_mutex;
  std::condition_variable_any m_arrived;
  long long m_printed = 0;
};

bool AllBackendsSimulated() {
  return netconnect::sim::FindBackend("dialup") != nullptr && netconnect::sim::FindBackend("wlan") != nullptr &&
         netconnect::sim::FindBackend("ndis") != nullptr;
}

// Undoes, in reverse, whatever the watch set up, also when a step throws.
class WatchScope {
 public:
  WatchScope(INetConnectService& service, Watch& watch) : m_tap(service, watch) {}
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

  INetConnectService& service = ctx.Service();
  Watch watch(ctx.Out(), count);
  End end = End::Timeout;
  {
    WatchScope scope(service, watch);
    if (!scope.Register()) {
      ctx.Out().Error("the service refused the callback or the listener", kExitFalse);
      return kExitFalse;
    }
    ctx.Out().Say("Watching events" + (count ? " until " + std::to_string(*count) + " have arrived" : std::string()) +
                  (timeout > 0 ? ", for at most " + std::to_string(timeout) + " s" : std::string()) +
                  " (Ctrl-C stops). Each event arrives twice: via the service's callback and via the listener.");
    const bool simulated = AllBackendsSimulated();
    watch.Restart();
    scope.Timeline().Start();
    std::optional<Clock::time_point> deadline;
    if (timeout > 0) deadline = Clock::now() + std::chrono::seconds(timeout);
    end = watch.Wait(deadline, simulated ? &scope.Timeline() : nullptr, RunStopToken());
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", watch.Seconds());
  ctx.Out().Note(std::to_string(watch.Printed()) + " arrivals in " + seconds + " s; stopped because " + EndText(end) +
                 ". Callback and listener unregistered, timeline stopped.");
  // A count that was asked for and not reached is an answer of "not all events came".
  return count && end != End::Count && end != End::Interrupted ? kExitFalse : kExitOk;
}

}  // namespace netconnect::host
