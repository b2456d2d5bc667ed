#include "platform/siblings/sim_backend.h"

#include <netconnect/utf16_string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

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
    try {
      set->Release();
    } catch (...) {
    }
  }
};

std::mutex g_registryMutex;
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

SimBackend::SimBackend(BackendKind kind) : m_kind(kind), m_name(NameOf(kind)) {
  std::lock_guard lock(g_registryMutex);
  Registry()[m_name] = this;
}

SimBackend::~SimBackend() {
  std::lock_guard lock(g_registryMutex);
  auto it = Registry().find(m_name);
  if (it != Registry().end() && it->second == this) Registry().erase(it);
}

BackendScenario SimBackend::Scenario() const {
  const auto world = World::Instance().Current();
  switch (m_kind) {
    case BackendKind::DialUp:
      return world.dialup;
    case BackendKind::Wlan:
      return world.wlan;
    case BackendKind::Ndis:
      return world.ndis;
  }
  return {};
}

bool SimBackend::Present() const { return Scenario().present; }

bool SimBackend::Enter(const BackendScenario& scenario, const char* op, const std::string& args) {
  const Fault fault = FaultOf(scenario.faults, op);
  World::Instance().Record({m_name, op, args, fault == Fault::Throw ? "throw" : ""});
  if (fault == Fault::Throw) throw std::runtime_error("simulated failure in " + m_name + " " + op);
  return fault == Fault::Fail || fault == Fault::Garbage;
}

bool SimBackend::Connect(void* /*param*/, NETCONNECT_DATA::_EN_CONNECT_TYPE type) {
  const auto scenario = Scenario();
  if (Enter(scenario, "Connect", "type=" + std::to_string(static_cast<int>(type)))) return false;
  return scenario.connectResult;
}

bool SimBackend::Disconnect(const unsigned short* name) {
  const auto scenario = Scenario();
  const std::string text = name ? netconnect::ToUtf8(name) : std::string("<null>");
  if (Enter(scenario, "Disconnect", "name=" + text)) return false;
  return scenario.disconnectResult;
}

void SimBackend::CancelConnect() { Enter(Scenario(), "CancelConnect", ""); }

INetConnectStatus* SimBackend::GetConnectStatus() {
  const auto scenario = Scenario();
  if (Enter(scenario, "GetConnectStatus", "") || !scenario.status) return nullptr;
  return new SimStatusSet(m_name, *scenario.status, scenario.faults);
}

INetConnectDeviceList* SimBackend::GetDeviceList() {
  const auto scenario = Scenario();
  if (Enter(scenario, "GetDeviceList", "") || !scenario.devices) return nullptr;
  return new SimDeviceSet(m_name, *scenario.devices, scenario.faults);
}

void SimBackend::RegisterNetConnectEvent(INetConnectEvent* sink) {
  Enter(Scenario(), "RegisterNetConnectEvent", sink ? "sink" : "null");
  if (sink == nullptr) return;
  std::lock_guard lock(m_sinkMutex);
  // A sink registered twice is still told each event once.
  if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) m_sinks.push_back(sink);
}

void SimBackend::UnRegisterNetConnectEvent(INetConnectEvent* sink) {
  Enter(Scenario(), "UnRegisterNetConnectEvent", sink ? "sink" : "null");
  std::lock_guard lock(m_sinkMutex);
  m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

bool SimBackend::IsReady() {
  const auto scenario = Scenario();
  if (Enter(scenario, "IsReady", "")) return false;
  return scenario.ready;
}

std::size_t SimBackend::SinkCount() const {
  std::lock_guard lock(m_sinkMutex);
  return m_sinks.size();
}

void SimBackend::Report(const TimelineEvent& event) {
  const FaultMap faults = Scenario().faults;  // read before the sink lock: the world has a lock of its own
  std::lock_guard lock(m_sinkMutex);
  // A copy to walk, because a sink may change m_sinks from inside its call.
  const std::vector<INetConnectEvent*> sinks = m_sinks;
  const auto text = netconnect::FromUtf8(event.message);
  for (INetConnectEvent* sink : sinks) {
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) continue;  // removed meanwhile
    if (event.kind == TimelineEvent::Kind::Message) {
      sink->OnConnectMessage(event.nullMessage ? nullptr : text.c_str());
    } else {
      // The set is the back-end's and lives only during the call; it misbehaves as the
      // status sets this back-end hands out do ("status." faults).
      std::unique_ptr<SimStatusSet, ReleaseSet> set(new SimStatusSet(m_name, event.records, faults));
      sink->OnConnectState(set.get());
    }
  }
}

}  // namespace netconnect::sim
