#pragma once
// The process-wide state the simulated siblings share (in libncsim): the scenario
// they follow and the journal of every call they receive, in arrival order, so a
// test or the host tool can check order and arguments. All of it is thread-safe.

#include <netconnect/export.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/siblings/scenario.h"

namespace netconnect::sim {

struct Call {
  std::string sibling;  // "dialup", "wlan", "ndis", "devicemgr", "sim", "netinfo"
  std::string op;       // operation name, e.g. "Connect" or "status.MoveNext"
  std::string args;     // arguments as text, e.g. "type=1"
  std::string result;   // result as text, or "throw"
};

class NC_VISIBLE World {
 public:
  static World& Instance();

  // Replaces the scenario and clears the journal.
  void Load(Scenario scenario);
  Scenario Current() const;

  void Record(const Call& call);
  std::vector<Call> Journal() const;
  // Calls of one sibling only, as "op(args)" texts; the form most tests compare.
  std::vector<std::string> CallsOf(const std::string& sibling) const;
  void ClearJournal();
  // Sees every call as it is recorded (the host's --trace); empty to stop.
  void SetTraceHook(std::function<void(const Call&)> hook);

 private:
  World() = default;
  mutable std::mutex m_mutex;
  Scenario m_scenario;
  std::vector<Call> m_journal;
  std::function<void(const Call&)> m_trace;
};

// Looks up the fault configured for an operation.
inline Fault FaultOf(const FaultMap& faults, const std::string& op) {
  auto it = faults.find(op);
  return it == faults.end() ? Fault::None : it->second;
}

}  // namespace netconnect::sim
