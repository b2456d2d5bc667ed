/*
 * Answers connection calls from the scenario in force. A call such as Connect takes its part of
 * the current world, journals itself through Enter, then gives the scenario's result or the
 * simulated failure. Holding the snapshot keeps that part alive until the call is done. Events go
 * the other way: Report passes one to the registered sinks. Back-ends also list themselves by
 * name, so FindBackend can reach them.
 */
#include "platform/siblings/sim_backend.h"

#include <netconnect/utf16_string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/siblings/fault_operations.h"
#include "platform/siblings/sim_record_sets.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::sim {

namespace {

const char* NameOf(BackendKind kind) {
  switch (kind) {
    case BackendKind::DialUp:
      return "dialup";
    case BackendKind::Wlan:
      return "wlan";
    case BackendKind::Ndis:
      return "ndis";
  }
  return "?";
}

// Record sets end through their own Release, also when a sink throws. A "status.Release"
// fault is the receiver's concern: the back-end that ends its own event set ignores it.
struct ReleaseSet {
  void operator()(SimStatusSet* set) const noexcept {
    // A throw leaving this noexcept deleter would end the process. The set has freed itself before
    // it throws, so swallowing loses nothing.
    try {
      set->Release();
    } catch (...) {
    }
  }
};

std::mutex g_registryMutex;
// Built on first use, so a back-end made during static initialisation finds it ready. The pointers
// are not owned.
std::map<std::string, SimBackend*>& Registry() {
  static std::map<std::string, SimBackend*> registry;
  return registry;
}

}  // namespace

SimBackend* FindBackend(const std::string& name) {
  std::lock_guard lock(g_registryMutex);
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

// A second back-end of the same kind takes over the name.
SimBackend::SimBackend(BackendKind kind) : m_kind(kind), m_name(NameOf(kind)) {
  std::lock_guard lock(g_registryMutex);
  Registry()[m_name] = this;
}

SimBackend::~SimBackend() {
  std::lock_guard lock(g_registryMutex);
  auto it = Registry().find(m_name);
  // Erases only its own entry: if A and then B registered as "wlan", destroying A leaves B
  // findable.
  if (it != Registry().end() && it->second == this) Registry().erase(it);
}

std::shared_ptr<const BackendScenario> SimBackend::Scenario() const {
  auto world = World::Instance().Snapshot();
  const BackendScenario* part = &world->dialup;
  if (m_kind == BackendKind::Wlan) part = &world->wlan;
  if (m_kind == BackendKind::Ndis) part = &world->ndis;
  // Points at the part but counts references on the world; part must be found before world is
  // moved from.
  return {std::move(world), part};  // shares the world's ownership
}

bool SimBackend::Present() const { return Scenario()->present; }

// Journals before throwing, so a call that throws still leaves its entry. Fail and Garbage both
// come back as true, and callers with nothing to return ignore that.
bool SimBackend::Enter(const BackendScenario& scenario, const char* op, const std::string& args) {
  const Fault fault = FaultOf(scenario.faults, op);
  World::Instance().Record({m_name, op, args, fault == Fault::Throw ? "throw" : ""});
  if (fault == Fault::Throw) throw std::runtime_error("simulated failure in " + m_name + " " + op);
  return fault == Fault::Fail || fault == Fault::Garbage;
}

bool SimBackend::Connect(void* /*param*/, NETCONNECT_DATA::_EN_CONNECT_TYPE type) {
  const auto scenario = Scenario();
  if (Enter(*scenario, fault_ops::kConnect, "type=" + std::to_string(static_cast<int>(type)))) return false;
  return scenario->connectResult;
}

bool SimBackend::Disconnect(const unsigned short* name) {
  const auto scenario = Scenario();
  const std::string text = name ? netconnect::ToUtf8(name) : std::string("<null>");
  if (Enter(*scenario, fault_ops::kDisconnect, "name=" + text)) return false;
  return scenario->disconnectResult;
}

void SimBackend::CancelConnect() { Enter(*Scenario(), fault_ops::kCancelConnect, ""); }

INetConnectStatus* SimBackend::GetConnectStatus() {
  const auto scenario = Scenario();
  // No status list gives null; an empty list still gives a set, one without rows.
  if (Enter(*scenario, fault_ops::kGetConnectStatus, "") || !scenario->status) return nullptr;
  return new SimStatusSet(m_name, scenario->status->Span(), scenario->faults);
}

INetConnectDeviceList* SimBackend::GetDeviceList() {
  const auto scenario = Scenario();
  if (Enter(*scenario, fault_ops::kGetDeviceList, "") || !scenario->devices) return nullptr;
  return new SimDeviceSet(m_name, scenario->devices->Span(), scenario->faults);
}

void SimBackend::RegisterNetConnectEvent(INetConnectEvent* sink) {
  // A Throw fault leaves before the sink is registered; Fail does not prevent registration.
  Enter(*Scenario(), fault_ops::kRegisterNetConnectEvent, sink ? "sink" : "null");
  m_sinks.Register(sink);  // a sink registered twice is still told each event once
}

void SimBackend::UnRegisterNetConnectEvent(INetConnectEvent* sink) {
  Enter(*Scenario(), fault_ops::kUnRegisterNetConnectEvent, sink ? "sink" : "null");
  m_sinks.Unregister(sink);
}

bool SimBackend::IsReady() {
  const auto scenario = Scenario();
  if (Enter(*scenario, fault_ops::kIsReady, "")) return false;
  return scenario->ready;
}

std::size_t SimBackend::SinkCount() const { return m_sinks.Size(); }

void SimBackend::Report(const TimelineEventView& event) {
  const auto scenario = Scenario();
  // Converted once for all sinks; the pointer they get is good only during the report.
  const auto text = netconnect::FromUtf8(event.message);
  // A state set is made anew for each sink, so one sink's cursor moves do not affect the next.
  m_sinks.Deliver([&](INetConnectEvent* sink) {
    if (event.kind == TimelineEvent::Kind::Message) {
      sink->OnConnectMessage(event.nullMessage ? nullptr : text.c_str());
      return;
    }
    // The set is the back-end's and lives only during the call; it misbehaves as the
    // status sets this back-end hands out do ("status." faults).
    std::unique_ptr<SimStatusSet, ReleaseSet> set(new SimStatusSet(m_name, event.records, scenario->faults));
    sink->OnConnectState(set.get());
  });
}

}  // namespace netconnect::sim
