#pragma once
// The process-wide state the simulated siblings share (in libncsim): the scenario
// they follow and the journal of the calls they receive, in arrival order, so a
// test or the host tool can check order and arguments. All of it is thread-safe.
//
// The simulator stays flat however long it runs: the scenario is shared, never copied
// per call, and the journal keeps only the latest calls (kDefaultJournalLimit unless
// changed), dropping the oldest.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform_export.h"
#include "platform/siblings/scenario.h"

namespace netconnect::sim {

struct Call {
  std::string sibling;  // "dialup", "wlan", "ndis", "devicemgr", "sim", "netinfo"
  std::string op;       // operation name, e.g. "Connect" or "status.MoveNext"
  std::string args;     // arguments as text, e.g. "type=1"
  std::string result;   // result as text, or "throw"
};

class NC_PLATFORM_API World {
 public:
  static World& Instance();

  static constexpr std::size_t kDefaultJournalLimit = 10000;

  // Replaces the scenario and clears the journal.
  void Load(Scenario scenario);
  // The scenario in force, shared: reading it copies nothing.
  std::shared_ptr<const Scenario> Snapshot() const;
  // A copy, for a caller that means to change it and Load it back.
  Scenario Current() const { return *Snapshot(); }

  void Record(const Call& call);
  // The calls kept, oldest first.
  std::vector<Call> Journal() const;
  // How many calls the journal keeps; 0 keeps none (the trace hook still sees every call).
  void SetJournalLimit(std::size_t limit);
  // Calls of one sibling only, as "op(args)" texts; the form most tests compare.
  std::vector<std::string> CallsOf(const std::string& sibling) const;
  void ClearJournal();
  // Sees every call as it is recorded (the host's --trace); empty to stop.
  void SetTraceHook(std::function<void(const Call&)> hook);

 private:
  World() = default;
  mutable std::mutex m_mutex;
  std::shared_ptr<const Scenario> m_scenario = std::make_shared<const Scenario>();
  std::deque<Call> m_journal;
  std::size_t m_journalLimit = kDefaultJournalLimit;
  std::function<void(const Call&)> m_trace;
};

// Looks up the fault configured for an operation.
inline Fault FaultOf(const FaultMap& faults, const std::string& op) {
  auto it = faults.find(op);
  return it == faults.end() ? Fault::None : it->second;
}

}  // namespace netconnect::sim
