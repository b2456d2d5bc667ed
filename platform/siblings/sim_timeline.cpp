#include "platform/siblings/sim_timeline.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::sim {

TimelinePlayer::~TimelinePlayer() { Stop(); }

bool TimelinePlayer::SpeaksForEveryBackend() {
  return FindBackend("dialup") != nullptr && FindBackend("wlan") != nullptr && FindBackend("ndis") != nullptr;
}

void TimelinePlayer::Start(double speed, TimelineOrder order) {
  Start(World::Instance().Snapshot()->timeline, speed, order);
}

void TimelinePlayer::Start(const std::vector<TimelineEvent>& timeline, double speed, TimelineOrder order) {
  Stop();
  const auto scaled = [speed](long long ms) {
    if (speed <= 0) return std::chrono::steady_clock::duration::zero();
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(ms) / speed));
  };
  const bool offsets = !timeline.empty() && timeline.front().atMs.has_value();
  const bool ordered = offsets || order == TimelineOrder::Whole;
  // The events that will be played, each with its time from the start, in timeline order.
  struct Due {
    long long at;
    const TimelineEvent* event;
  };
  std::vector<Due> dues;
  std::map<std::string, long long> sinceStart;  // per back-end, for delays
  for (const auto& event : timeline) {
    SimBackend* backend = FindBackend(event.backend);
    if (backend == nullptr || !backend->Present()) continue;  // its place is not waited for
    dues.push_back({offsets ? event.atMs.value_or(0) : (sinceStart[event.backend] += event.delayMs), &event});
  }
  // Offsets are in order already; delays give each back-end its own clock, merged here.
  // Stable, so a back-end's own events keep their order and ties keep the timeline's.
  if (ordered && !offsets) {
    std::stable_sort(dues.begin(), dues.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  }
  // Each back-end's events in its own order; a map keeps the thread order stable.
  std::map<std::string, std::vector<Scheduled>> perBackend;
  std::size_t places = 0;
  for (const auto& [at, event] : dues) {
    perBackend[event->backend].push_back(
        {scaled(at), ordered ? std::optional<std::size_t>(places++) : std::nullopt, *event});
  }

  std::lock_guard lock(m_mutex);
  m_reported = 0;
  m_nextPlace = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto& [name, events] : perBackend) {
    SimBackend* backend = FindBackend(name);
    ++m_running;
    m_threads.emplace_back([this, backend, events = std::move(events), start](const std::stop_token& stop) {
      Play(stop, backend, events, start);
    });
  }
}

void TimelinePlayer::Play(const std::stop_token& stop, SimBackend* backend, const std::vector<Scheduled>& events,
                          std::chrono::steady_clock::time_point start) {
  std::unique_lock lock(m_mutex);
  // Deadlines count from the start, so slow reports do not stretch the timeline.
  for (const auto& [due, place, event] : events) {
    m_wake.wait_until(lock, stop, start + due, [] { return false; });  // until due, or a stop request
    const std::optional<std::size_t> turn = place;
    if (turn) m_wake.wait(lock, stop, [this, turn] { return m_nextPlace == *turn; });
    if (stop.stop_requested()) break;
    lock.unlock();
    try {
      backend->Report(event);
    } catch (...) {
      // A sink that throws costs only its own event; the timeline goes on.
    }
    lock.lock();
    ++m_reported;
    if (place) {
      ++m_nextPlace;
      m_wake.notify_all();
    }
    m_progress.notify_all();
  }
  --m_running;
  m_progress.notify_all();
}

void TimelinePlayer::Stop() {
  std::vector<std::jthread> threads;
  {
    std::lock_guard lock(m_mutex);
    threads.swap(m_threads);
  }
  for (auto& thread : threads) thread.request_stop();  // wakes any delay at once
  threads.clear();                                     // and joins
}

bool TimelinePlayer::Finished() const {
  std::lock_guard lock(m_mutex);
  return m_running == 0;
}

bool TimelinePlayer::WaitUntilFinished(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_progress.wait_for(lock, timeout, [this] { return m_running == 0; });
}

std::size_t TimelinePlayer::Reported() const {
  std::lock_guard lock(m_mutex);
  return m_reported;
}

}  // namespace netconnect::sim
