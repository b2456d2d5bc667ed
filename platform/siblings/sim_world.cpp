/*
 * Keeps one scenario and one bounded list of calls behind a single mutex. Readers get a shared
 * pointer to an immutable scenario, or copies of the calls, so none of them touches guarded data
 * after the lock is released. Loading swaps the pointer, which leaves snapshots taken earlier as
 * they were.
 */
#include "platform/siblings/sim_world.h"

#include <utility>

namespace netconnect::sim {

World& World::Instance() {
  static World world;
  return world;
}

void World::Load(Scenario scenario) {
  std::shared_ptr<const Scenario> next = std::make_shared<const Scenario>(std::move(scenario));
  std::lock_guard lock(m_mutex);
  m_scenario.swap(next);  // the old one ends outside the lock, when `next` goes
  m_journal.clear();
}

std::shared_ptr<const Scenario> World::Snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_scenario;
}

void World::Record(const Call& call) {
  std::function<void(const Call&)> trace;
  {
    std::lock_guard lock(m_mutex);
    if (m_journalLimit > 0) {
      // With a limit of 3 and 3 calls kept, the oldest goes before the new one comes in.
      if (m_journal.size() >= m_journalLimit) m_journal.pop_front();
      m_journal.push_back(call);
    }
    // Copied under the lock but called after it, so a hook may call back into World without
    // deadlocking on the mutex.
    trace = m_trace;
  }
  if (trace) trace(call);
}

std::vector<Call> World::Journal() const {
  std::lock_guard lock(m_mutex);
  return {m_journal.begin(), m_journal.end()};
}

void World::SetJournalLimit(std::size_t limit) {
  std::lock_guard lock(m_mutex);
  m_journalLimit = limit;
  while (m_journal.size() > m_journalLimit) m_journal.pop_front();
}

std::vector<std::string> World::CallsOf(const std::string& sibling) const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> calls;
  for (const auto& call : m_journal) {
    if (call.sibling == sibling) calls.push_back(call.op + "(" + call.args + ")");
  }
  return calls;
}

void World::ClearJournal() {
  std::lock_guard lock(m_mutex);
  m_journal.clear();
}

void World::SetTraceHook(std::function<void(const Call&)> hook) {
  std::lock_guard lock(m_mutex);
  m_trace = std::move(hook);
}

}  // namespace netconnect::sim
