#pragma once
// What watch and record share: the lines of arriving events, paired across the tap's two
// paths (one line per event, or one per arrival with --each-path), the wait for the end
// of the run, and the scope that undoes the tap and the simulated timeline.

#include <netconnect/netconnect.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "host/cli/command.h"
#include "host/cli/exit_codes.h"
#include "host/session/event_pairing.h"
#include "host/session/event_tap.h"
#include "platform/siblings/sim_timeline.h"

namespace netconnect::host {

enum class WatchEnd { Count, Timeout, Played, Interrupted, OutputLost };

// "the count was reached", ...: why a watch or recording stopped.
const char* WatchEndText(WatchEnd end);

// --timeout SECONDS (0: no limit), `fallback` when it is not given; UsageError out of range.
long long WatchTimeoutSeconds(const Arguments& args, long long fallback);
// --count N, at least 1 when given; UsageError otherwise.
std::optional<long long> WatchCount(const Arguments& args);

// What one watch shares with the back-end threads that report to it.
class EventWatch final : public EventReceiver {
 public:
  using Clock = std::chrono::steady_clock;
  EventWatch(Output& out, std::optional<long long> limit, bool eachPath)
      : m_out(out), m_limit(limit), m_eachPath(eachPath), m_start(Clock::now()) {}

  void Restart();
  // Prints one line per event, or per arrival with --each-path, unless the count is
  // already reached.
  void Arrive(const char* via, int code, const char* event, std::vector<Field> details) override;
  // Prints every arrival whose copy has not come yet (Wait prints those past the pair window).
  void PrintUnpaired();
  // Waits for the count, the deadline, the end of the timeline, `enough` (looked at a few
  // times a second; it answers Count) or a stop request (a signal).
  WatchEnd Wait(std::optional<Clock::time_point> deadline, const netconnect::sim::TimelinePlayer* timeline,
                const std::stop_token& stop, const std::function<bool()>& enough = {});

  long long Printed() const;
  double Seconds() const;
  // Throws, on the calling thread, the error that ended the output (a reader gone, a
  // full disk) on whichever thread met it; nothing while the output holds.
  void ThrowIfOutputLost() const;

 private:
  void Print(const TapArrival& arrival, const std::string& via);

  Output& m_out;
  const std::optional<long long> m_limit;
  const bool m_eachPath;
  Clock::time_point m_start;
  mutable std::mutex m_mutex;
  std::condition_variable_any m_arrived;
  EventPairing m_pairing{[this](const TapArrival& arrival, const std::string& via) { Print(arrival, via); }};
  long long m_printed = 0;
  // A line a back-end's thread could not write: nothing more is printed, and Wait ends.
  std::optional<OutputError> m_lost;
};

// How watch and record name the events they print: with the source and the plugin for
// scripts, for chosen fields, and where real and simulated back-ends serve side by side.
EventNaming PrintedNaming(Context& ctx);

// Undoes, in reverse, whatever the watch set up, also when a step throws.
class WatchScope {
 public:
  WatchScope(INetConnectService& service, EventWatch& watch, EventNaming naming) : m_tap(service, watch, naming) {}
  // The timeline first, so nothing new arrives while the tap unregisters.
  ~WatchScope() { m_timeline.Stop(); }
  WatchScope(const WatchScope&) = delete;
  WatchScope& operator=(const WatchScope&) = delete;

  // Registers the tap; says so and answers false when the service refuses it.
  bool Register(Output& out) {
    if (m_tap.Register()) return true;
    out.Error("the service refused the callback or the listener", kExitFalse);
    return false;
  }
  netconnect::sim::TimelinePlayer& Timeline() { return m_timeline; }

 private:
  EventTap m_tap;
  netconnect::sim::TimelinePlayer m_timeline;
};

}  // namespace netconnect::host
