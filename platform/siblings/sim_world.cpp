#include "platform/siblings/sim_world.h"

#include <utility>

namespace netconnect::sim {

World& World::Instance() {
  static World world;
  return world;
}

void World::Load(Scenario scenario) {
  std::lock_guard lock(m_mutex);
  m_scenario = std::move(scenario);
  m_journal.clear();
}

Scenario World::Current() const {
  std::lock_guard lock(m_mutex);
  return m_scenario;
}

void World::Record(const Call& call) {
  std::function<void(const Call&)> trace;
  {
    std::lock_guard lock(m_mutex);
    m_journal.push_back(call);
    trace = m_trace;
  }
  if (trace) trace(call);
}

std::vector<Call> World::Journal() const {
  std::lock_guard lock(m_mutex);
  return m_journal;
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
