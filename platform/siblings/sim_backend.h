#pragma once
// A simulated connection back-end (dial-up, WLAN or NDIS). It answers from its part
// of the scenario, journals every call, and reports events to the sinks registered
// with it, from threads of its own.

#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/siblings/scenario.h"

namespace netconnect::sim {

enum class BackendKind { DialUp, Wlan, Ndis };

class NC_VISIBLE SimBackend final : public INetConnectBase {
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
  // Reports one event to every sink registered now, in the calling thread. The sink lock
  // is held for the whole report, so once UnRegisterNetConnectEvent has returned in
  // another thread that sink is never called again. A sink may register or unregister
  // sinks of this back-end from inside its call (the lock is recursive); one it removes
  // is not called later in that report, one it adds first hears the next event.
  // ATTENTION: the price of that guarantee is that unregistration waits for a running
  // report. A service callback (run under the service's lock) that unregisters a listener
  // while another thread's report waits for that same lock therefore deadlocks; callbacks
  // may change callbacks, not listeners.
  void Report(const TimelineEvent& event);
  std::size_t SinkCount() const;

 private:
  BackendScenario Scenario() const;
  // Journals the call; throws when the scenario says so; true when it should fail.
  bool Enter(const BackendScenario& scenario, const char* op, const std::string& args);

  BackendKind m_kind;
  std::string m_name;
  mutable std::recursive_mutex m_sinkMutex;
  std::vector<INetConnectEvent*> m_sinks;
};

// The back-end of a kind, when its library has been loaded; null otherwise.
NC_VISIBLE SimBackend* FindBackend(const std::string& name);

}  // namespace netconnect::sim
