#include "platform/siblings/sim_timeline.h"

#include <map>
#include <string>
#include <utility>

#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::sim {

TimelinePlayer::~TimelinePlayer() { Stop(); }

void TimelinePlayer::Start() { Start(World::Instance().Snapshot()->timeline); }

void TimelinePlayer::Start(const std::vector<TimelineEvent>& timeline) {
  Stop();
  // Each back-end's events in timeline order; a map keeps the thread order stable.
  std::map<std::string, std::vector<TimelineEvent>> perBackend;
  for (const auto& event : timeline) perBackend[event.backend].push_back(event);

  std::lock_guard lock(m_mutex);
  m_reported = 0;
  for (auto& [name, events] : perBackend) {
    SimBackend* backend = FindBackend(name);
    if (backend == nullptr || !backend->Present()) continue;
    ++m_running;
    m_threads.emplace_back(
        [this, backend, events = std::move(events)](const std::stop_token& stop) { Play(stop, backend, events); });
  }
}

void TimelinePlayer::Play(const std::stop_token& stop, SimBackend* backend, const std::vector<TimelineEvent>& events) {
  std::unique_lock lock(m_mutex);
  // Deadlines add up from the start, so slow reports do not stretch the timeline.
  auto due = std::chrono::steady_clock::now();
  for (const auto& event : events) {
    due += std::chrono::milliseconds(event.delayMs);
    m_wake.wait_until(lock, stop, due, [] { return false; });  // until due, or a stop request
    if (stop.stop_requested()) break;
    lock.unlock();
    try {
      backend->Report(event);
    } catch (...) {
      // A sink that throws costs only its own event; the timeline goes on.
    }
    lock.lock();
    ++m_reported;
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
