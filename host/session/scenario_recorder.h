#pragma once
// Records what a run's back-ends report as a scenario the simulated siblings replay: the
// lists and SIM facts at the start, then a timeline of every event with its offset from
// the start, in arrival order.
//
// One listener per connection back-end, registered with that back-end itself, so each
// event is recorded once, under the role that reported it, with its whole record set
// (the service's paths show one record, and a back-end may report to the service twice).
// Nothing the host sends is recorded: no connect block, so no key, PIN or password.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "host/session/backend_directory.h"
#include "platform/container/plugin_container.h"
#include "platform/siblings/scenario.h"

namespace netconnect::host {

class ScenarioRecorder {
 public:
  // Reads the lists of every back-end of `container` and the SIM's and network's codes;
  // `backends` gives the state names kept with them.
  ScenarioRecorder(netconnect::platform::PluginContainer& container, const BackendDirectory& backends);
  // Unregisters whatever is still registered.
  ~ScenarioRecorder();
  ScenarioRecorder(const ScenarioRecorder&) = delete;
  ScenarioRecorder& operator=(const ScenarioRecorder&) = delete;

  // Registers the listeners; offsets count from here. With a `limit`, events after that
  // many are not recorded (0: no limit).
  void Start(std::size_t limit = 0);
  // Unregisters the listeners: once it returns, nothing more is recorded.
  void Stop();

  // Events recorded so far; safe from any thread.
  std::size_t Events() const;
  // Waits up to `wait` for the event count to reach `count`; the result says whether it did.
  bool WaitForEvents(std::size_t count, std::chrono::milliseconds wait) const;
  // The recording so far.
  netconnect::sim::Scenario Scenario() const;

  // For a recorder that runs as long as its host does: keeps only the events of the last
  // `span`, and at most `most` of them (older ones are dropped as new ones come).
  void KeepOnly(std::chrono::milliseconds span, std::size_t most);
  // The recording of the last `span`: the lists as they were at the start, the events of
  // that span, their offsets counted from the span's beginning.
  netconnect::sim::Scenario Last(std::chrono::milliseconds span) const;

 private:
  class Listener;
  void Add(netconnect::sim::TimelineEvent event);

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_added;
  netconnect::sim::Scenario m_scenario;  // the lists and codes read at the start; no timeline
  // The timeline so far, kept as values while it grows and is trimmed from the front; a
  // scenario's packed timeline is built from it when the recording is taken.
  std::vector<netconnect::sim::TimelineEvent> m_events;
  std::chrono::steady_clock::time_point m_start;
  std::size_t m_limit = 0;
  std::chrono::milliseconds m_keepSpan{0};  // 0: all
  std::size_t m_keepMost = 0;
  std::vector<std::unique_ptr<Listener>> m_listeners;
};

}  // namespace netconnect::host
