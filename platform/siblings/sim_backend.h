#pragma once
// A simulated connection back-end (dial-up, WLAN or NDIS). It answers from its part
// of the scenario, journals every call, and reports events to the sinks registered
// with it, from threads of its own, by the delivery rule of every back-end
// (netconnect/delivery/sink_registry.h).

#include <netconnect/contracts/siblings.h>
#include <netconnect/delivery/sink_registry.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform_export.h"
#include "platform/siblings/scenario.h"

namespace netconnect::sim {

enum class BackendKind { DialUp, Wlan, Ndis };

class NC_PLATFORM_API SimBackend final : public INetConnectBase {
 public:
  explicit SimBackend(BackendKind kind);
  ~SimBackend();

  void Release() override {}
  int GetLastError() override { return 0; }
  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;
  bool Disconnect(const unsigned short* name) override;
  void CancelConnect() override;
  INetConnectStatus* GetConnectStatus() override;
  INetConnectDeviceList* GetDeviceList() override;
  void RegisterNetConnectEvent(INetConnectEvent* sink) override;
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override;
  bool IsReady() override;

  // "dialup", "wlan" or "ndis".
  const std::string& Name() const { return m_name; }
  // Whether the current scenario has this back-end.
  bool Present() const;
  // Reports one event to every sink registered now, in the calling thread, with no lock
  // held. A sink may register or unregister sinks of any back-end from inside its call;
  // one it removes is not called later in that report, one it adds first hears the next
  // event. Once UnRegisterNetConnectEvent has returned on a thread that is not itself
  // delivering an event, that sink is never called again.
  void Report(const TimelineEventView& event);
  void Report(const TimelineEvent& event) { Report(event.View()); }
  std::size_t SinkCount() const;

 private:
  // This back-end's part of the scenario in force, shared with the world: no copy.
  std::shared_ptr<const BackendScenario> Scenario() const;
  // Journals the call; throws when the scenario says so; true when it should fail.
  bool Enter(const BackendScenario& scenario, const char* op, const std::string& args);

  BackendKind m_kind;
  std::string m_name;
  netconnect::platform::SinkRegistry<INetConnectEvent> m_sinks;
};

// The back-end of a kind, when its library has been loaded; null otherwise.
NC_PLATFORM_API SimBackend* FindBackend(const std::string& name);

}  // namespace netconnect::sim
