#pragma once
// Plays a scenario's event timeline through the simulated back-ends, as real back-ends
// report events: from threads of their own, at times of their own choosing.
//
// One thread per back-end that has events: it waits each event's delay (counted from the
// previous event of the same back-end) and then reports the event to the sinks registered
// with that back-end at that moment (SimBackend::Report). Back-ends whose library is not
// loaded, or that the scenario leaves absent, are skipped with their events.
//
// Contract: Stop (or destroy) the player before the back-ends' libraries are unloaded;
// the threads hold the back-ends they report through. Stop returns promptly whatever the
// delays still pending, and reports nothing after it returns.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/platform_export.h"
#include "platform/siblings/scenario.h"

namespace netconnect::sim {

class SimBackend;

class NC_PLATFORM_API TimelinePlayer {
 public:
  TimelinePlayer() = default;
  ~TimelinePlayer();
  TimelinePlayer(const TimelinePlayer&) = delete;
  TimelinePlayer& operator=(const TimelinePlayer&) = delete;

  // Plays the current scenario's timeline; a play still running is stopped first.
  void Start();
  // Plays `timeline`; a play still running is stopped first.
  void Start(const std::vector<TimelineEvent>& timeline);
  // Wakes and joins every thread; events not yet reported are dropped.
  void Stop();

  // True once every thread has reported all its events (or was stopped).
  bool Finished() const;
  // Waits until Finished or until `timeout` has passed; the result is Finished().
  bool WaitUntilFinished(std::chrono::milliseconds timeout) const;
  // Events reported since the last Start.
  std::size_t Reported() const;

 private:
  void Play(const std::stop_token& stop, SimBackend* backend, const std::vector<TimelineEvent>& events);

  mutable std::mutex m_mutex;
  std::condition_variable_any m_wake;          // waits for a delay; a stop request wakes it
  mutable std::condition_variable m_progress;  // a thread reported an event or finished
  std::size_t m_running = 0;
  std::size_t m_reported = 0;
  std::vector<std::jthread> m_threads;
};

}  // namespace netconnect::sim
