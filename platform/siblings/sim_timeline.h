#pragma once
// Plays a scenario's event timeline through the simulated back-ends, as real back-ends
// report events: from threads of their own, at times of their own choosing.
//
// One thread per back-end that has events: it waits each event's delay (counted from the
// previous event of the same back-end) and then reports the event to the sinks registered
// with that back-end at that moment (SimBackend::Report). A timeline timed by offsets from
// its start (a recording) is also reported in its own order across the threads: an event
// waits for the one before it, whichever back-end that was. Back-ends whose library is not
// loaded, or that the scenario leaves absent, are skipped with their events.
//
// With TimelineOrder::Whole a timeline timed by delays is reported in one order as well:
// by due time, and in the timeline's order among events due at once. A host that hears
// every event on more than one path (record: printed and written) then sees each event
// whole before the next, whichever back-end reports it.
//
// `speed` scales the pace: 2 plays twice as fast, 0 reports each event as soon as the
// one before it has been reported.
//
// Contract: Stop (or destroy) the player before the back-ends' libraries are unloaded;
// the threads hold the back-ends they report through. Stop returns promptly whatever the
// delays still pending, and reports nothing after it returns.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/platform_export.h"
#include "platform/siblings/scenario.h"

namespace netconnect::sim {

class SimBackend;

// Whether events of different back-ends wait for each other: always for a timeline timed
// by offsets; for one timed by delays only when Whole is asked for.
enum class TimelineOrder { PerBackend, Whole };

class NC_PLATFORM_API TimelinePlayer {
 public:
  TimelinePlayer() = default;
  ~TimelinePlayer();
  TimelinePlayer(const TimelinePlayer&) = delete;
  TimelinePlayer& operator=(const TimelinePlayer&) = delete;

  // Plays the current scenario's timeline; a play still running is stopped first.
  void Start(double speed = 1.0, TimelineOrder order = TimelineOrder::PerBackend);
  // Plays `timeline`; a play still running is stopped first.
  void Start(Timeline timeline, double speed = 1.0, TimelineOrder order = TimelineOrder::PerBackend);
  // Wakes and joins every thread; events not yet reported are dropped.
  void Stop();

  // True once every thread has reported all its events (or was stopped).
  bool Finished() const;
  // Waits until Finished or until `timeout` has passed; the result is Finished().
  bool WaitUntilFinished(std::chrono::milliseconds timeout) const;
  // Events reported since the last Start.
  std::size_t Reported() const;
  // True when every back-end a timeline's events name is a simulated one loaded here: then
  // nothing else reports, and once a play has finished nothing more will come.
  static bool SpeaksForEveryBackend();

 private:
  // One event of one back-end's thread: when it is due after the start, its place in the
  // order of the whole timeline (none when only its own back-end's order counts), and where
  // it stands in the timeline, which is read in place.
  struct Scheduled {
    std::chrono::steady_clock::duration due;
    std::optional<std::size_t> place;
    const unsigned char* event;
  };
  void Begin(const std::shared_ptr<const Timeline>& timeline, double speed, TimelineOrder order);
  void Play(const std::stop_token& stop, SimBackend* backend, const std::vector<Scheduled>& events,
            std::chrono::steady_clock::time_point start);

  mutable std::mutex m_mutex;
  std::condition_variable_any m_wake;          // waits for a delay; a stop request wakes it
  mutable std::condition_variable m_progress;  // a thread reported an event or finished
  std::size_t m_running = 0;
  std::size_t m_reported = 0;
  std::size_t m_nextPlace = 0;  // the place in the timeline's order reported next
  std::vector<std::jthread> m_threads;
};

}  // namespace netconnect::sim
