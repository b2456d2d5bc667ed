#pragma once
// The network-interface back-end (the NDIS role): the machine's links through
// rtnetlink, one record per link except loopback.
//
//   GetDeviceList      device name, device type text, MAC "aa:bb:cc:dd:ee:ff", state, type 2
//   GetConnectStatus   profile = device = link name, state, type 2, signal 0
//   Connect(param, t)  brings up the link named in `param`: a NUL-terminated UTF-16
//                      interface name (at most 15 units before the NUL)
//   Disconnect(name)   brings that link down
//   CancelConnect      nothing is ever pending: does nothing
//   IsReady            true when at least one link other than loopback exists
//
// State numbers are those of link_state.h. A failed call answers false (or null) and
// leaves its reason in GetLastError (the NdisError codes of netlink_links.h); a
// successful one resets it to 0.
//
// Events: while at least one sink is registered a thread follows the kernel's link and
// address groups; every change reaches each sink as OnConnectState with a one-record
// set for that link; an arrival is first told as OnConnectMessage("<name> added") and
// a removal, after its state 0, as OnConnectMessage("<name> removed"). Delivery follows
// the rule of netconnect/delivery/sink_registry.h. The thread ends when the last sink leaves or the back-end is
// destroyed.

#include <netconnect/contracts/siblings.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "backends/common/record_sets.h"
#include "backends/ndis/link_monitor.h"

namespace netconnect::backends {

class NdisBackend final : public INetConnectBase {
 public:
  NdisBackend() = default;
  ~NdisBackend();

  void Release() override {}
  int GetLastError() override { return m_lastError.load(); }
  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;
  bool Disconnect(const unsigned short* name) override;
  void CancelConnect() override {}
  INetConnectStatus* GetConnectStatus() override;
  INetConnectDeviceList* GetDeviceList() override;
  void RegisterNetConnectEvent(INetConnectEvent* sink) override;
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override;
  bool IsReady() override;

 private:
  bool SetUp(const unsigned short* name, bool up);
  template <typename Answer, typename Result>
  Result OverLinks(Answer answer, Result failure);
  void OnLinkEvent(const LinkEvent& event);
  // Starts the monitor when sinks are registered and none runs; stops it when none are.
  void Reconcile();

  std::atomic<int> m_lastError{0};
  Sinks m_sinks;
  std::mutex m_monitorMutex;
  std::unique_ptr<LinkMonitor> m_monitor;
  // Monitors stopped from their own thread, joined by the next caller on another thread.
  std::vector<std::unique_ptr<LinkMonitor>> m_retired;
};

}  // namespace netconnect::backends
