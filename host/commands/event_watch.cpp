#include "host/commands/event_watch.h"

#include <string>
#include <thread>

namespace netconnect::host {

namespace {

using Clock = std::chrono::steady_clock;
// The longest --timeout: in nanoseconds past the clock's now it still fits the clock's 64 bits.
constexpr long long kMaxTimeoutSeconds = 2147483647;
// How often the waiting thread looks at the timeline between arrivals.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

}  // namespace

const char* WatchEndText(WatchEnd end) {
  switch (end) {
    case WatchEnd::Count:
      return "the count was reached";
    case WatchEnd::Timeout:
      return "the timeout passed";
    case WatchEnd::Played:
      return "the simulated back-ends have nothing more to report";
    case WatchEnd::Interrupted:
      return "interrupted";
    case WatchEnd::OutputLost:
      return "the output could not be written";
  }
  return "";
}

long long WatchTimeoutSeconds(const Arguments& args, long long fallback) {
  const auto timeout = args.Number("--timeout").value_or(fallback);
  if (timeout < 0 || timeout > kMaxTimeoutSeconds) {
    throw UsageError("--timeout needs a number of seconds from 0 (no limit) to " + std::to_string(kMaxTimeoutSeconds));
  }
  return timeout;
}

std::optional<long long> WatchCount(const Arguments& args) {
  const auto count = args.Number("--count");
  if (count && *count < 1) throw UsageError("--count needs a number of events of at least 1");
  return count;
}

void EventWatch::Restart() {
  std::lock_guard lock(m_mutex);
  m_start = Clock::now();
}

void EventWatch::Arrive(const char* via, int code, const char* event, std::vector<Field> details) {
  std::lock_guard lock(m_mutex);
  TapArrival arrival{std::this_thread::get_id(), Clock::now(), via, code, event, std::move(details)};
  if (m_eachPath) {
    Print(arrival, arrival.via);
    return;
  }
  m_pairing.Arrive(std::move(arrival));
}

void EventWatch::PrintUnpaired() {
  std::lock_guard lock(m_mutex);
  m_pairing.Flush(Clock::time_point::max());
}

WatchEnd EventWatch::Wait(std::optional<Clock::time_point> deadline, const netconnect::sim::TimelinePlayer* timeline,
                          const std::stop_token& stop, const std::function<bool()>& enough) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_pairing.Flush(Clock::now() - EventPairing::kPairWindow);
    if (m_lost) return WatchEnd::OutputLost;
    if (m_limit && m_printed >= *m_limit) return WatchEnd::Count;
    if (stop.stop_requested()) return WatchEnd::Interrupted;
    if (enough) {
      lock.unlock();
      const bool done = enough();
      lock.lock();
      if (done) return WatchEnd::Count;
    }
    // Reports are synchronous: once the timeline is played, every arrival is printed.
    if (timeline != nullptr && timeline->Finished()) return WatchEnd::Played;
    const auto now = Clock::now();
    if (deadline && now >= *deadline) return WatchEnd::Timeout;
    const auto wake = now + kPollInterval;
    m_arrived.wait_until(lock, stop, deadline ? std::min(*deadline, wake) : wake, [] { return false; });
  }
}

long long EventWatch::Printed() const {
  std::lock_guard lock(m_mutex);
  return m_printed;
}

double EventWatch::Seconds() const {
  std::lock_guard lock(m_mutex);
  return std::chrono::duration<double>(Clock::now() - m_start).count();
}

void EventWatch::ThrowIfOutputLost() const {
  std::lock_guard lock(m_mutex);
  if (m_lost) throw *m_lost;
}

void EventWatch::Print(const TapArrival& arrival, const std::string& via) {
  if (m_lost || (m_limit && m_printed >= *m_limit)) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(arrival.at - m_start);
  try {
    m_out.StreamItem(ArrivalFields(elapsed, via.c_str(), arrival.code, arrival.event.c_str(), arrival.details));
  } catch (const OutputError& e) {
    // Met on a back-end's thread as often as not: handed to the waiting thread, which
    // ends the run with it as a write of its own would.
    m_lost = e;
    m_arrived.notify_all();
    return;
  }
  ++m_printed;
  // Only the count needs the waiting thread at once; it finds the rest by itself, and a
  // wake-up per line would cost every event a switch of threads.
  if (m_limit && m_printed >= *m_limit) m_arrived.notify_all();
}

EventNaming PrintedNaming(Context& ctx) {
  const BackendDirectory& backends = ctx.Backends();
  return {&backends, ctx.Out().Json() || ctx.Out().FieldsChosen() || backends.MixesSources()};
}

}  // namespace netconnect::host
