#include "platform/siblings/sim_timeline.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::sim {

TimelinePlayer::~TimelinePlayer() { Stop(); }

bool TimelinePlayer::SpeaksForEveryBackend() {
  return FindBackend("dialup") != nullptr && FindBackend("wlan") != nullptr && FindBackend("ndis") != nullptr;
}

void TimelinePlayer::Start(double speed, TimelineOrder order) {
  auto world = World::Instance().Snapshot();
  const Timeline* timeline = &world->timeline;
  Begin({std::move(world), timeline}, speed, order);  // shares the world's ownership: no copy
}

void TimelinePlayer::Start(Timeline timeline, double speed, TimelineOrder order) {
  Begin(std::make_shared<const Timeline>(std::move(timeline)), speed, order);
}

void TimelinePlayer::Begin(const std::shared_ptr<const Timeline>& timeline, double speed, TimelineOrder order) {
  Stop();
  const auto scaled = [speed](long long ms) {
    if (speed <= 0) return std::chrono::steady_clock::duration::zero();
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(ms) / speed));
  };
  const bool offsets = !timeline->empty() && timeline->front().atMs.has_value();
  const bool ordered = offsets || order == TimelineOrder::Whole;
  // The events that will be played, each with its time from the start, in timeline order.
  struct Due {
    long long at;
    const unsigned char* event;
    SimBackend* backend;
  };
  std::vector<Due> dues;
  std::map<std::string, SimBackend*, std::less<>> backends;  // null: not loaded or absent
  std::map<SimBackend*, long long> sinceStart;               // per back-end, for delays
  for (auto it = timeline->begin(); it != timeline->end(); ++it) {
    auto known = backends.find(it->backend);
    if (known == backends.end()) {
      SimBackend* backend = FindBackend(std::string(it->backend));
      known = backends.emplace(it->backend, backend != nullptr && backend->Present() ? backend : nullptr).first;
    }
    SimBackend* backend = known->second;
    if (backend == nullptr) continue;  // its place is not waited for
    dues.push_back({offsets ? it->atMs.value_or(0) : (sinceStart[backend] += it->delayMs), it.Where(), backend});
  }
  // Offsets are in order already; delays give each back-end its own clock, merged here.
  // Stable, so a back-end's own events keep their order and ties keep the timeline's.
  if (ordered && !offsets) {
    std::stable_sort(dues.begin(), dues.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  }
  // Each back-end's events in its own order; a map keeps the thread order stable.
  std::map<std::string, std::pair<SimBackend*, std::vector<Scheduled>>> perBackend;
  std::size_t places = 0;
  for (const auto& [at, event, backend] : dues) {
    auto& [owner, events] = perBackend[backend->Name()];
    owner = backend;
    events.push_back({scaled(at), ordered ? std::optional<std::size_t>(places++) : std::nullopt, event});
  }

  std::lock_guard lock(m_mutex);
  m_reported = 0;
  m_nextPlace = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto& [name, schedule] : perBackend) {
    ++m_running;
    // The thread holds the timeline its events point into.
    m_threads.emplace_back([this, timeline, backend = schedule.first, events = std::move(schedule.second),
                            start](const std::stop_token& stop) { Play(stop, backend, events, start); });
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
      backend->Report(Timeline::ViewAt(event));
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
