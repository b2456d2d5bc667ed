#pragma once
// The network-interface back-end (the NDIS role): the machine's links through
// rtnetlink, one record per link except loopback.
//
//   GetDeviceList      device name, device type text, MAC "aa:bb:cc:dd:ee:ff", state, type 2
//   GetConnectStatus   profile = device = link name, state, type 2, signal 0
//   Connect(param, t)  brings up the link named in `param`: a NUL-terminated UTF-16
//                      interface name (at most 15 units before the NUL)
//   Disconnect(name)   brings that link down
//                      (a link NetworkManager manages goes through NetworkManager
//                      instead, see nm_link_control.h: answered at once, its refusal
//                      told as a message)
//   CancelConnect      nothing is ever pending: does nothing
//   IsReady            true when at least one link other than loopback exists
//
// State numbers are those of link_state.h. A failed call answers false (or null) and
// leaves its reason in GetLastError (the NdisError codes of netlink_links.h); a
// successful one resets it to 0.
//
// Events: while at least one sink is registered a thread follows the kernel's link
// group; every real change of a link's state reaches each sink as OnConnectState with a
// one-record set for that link (a message re-sending the state held makes none). The
// interface index is the key: an arrival is first told as OnConnectMessage("<name> added
// (index N)"), a removal, after its state 0, as OnConnectMessage("<name> removed (index
// N)"), and a rename as the old name removed and the new one added, both with the same
// index. A subscription netlink refuses leaves kNdisNetlinkFailed for GetLastError and is
// told as a message; it is retried until it holds, and told again when it does. A
// monitor that cannot start at all (no thread) is told the same way and started again by
// the next call to the back-end. While the
// thread runs, listings answer from the links it holds, brought up to date first, so a
// command dumps the links once. Delivery follows the rule of
// netconnect/delivery/sink_registry.h. The thread ends when the last sink leaves or the
// back-end is destroyed.

#include <netconnect/contracts/siblings.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "backends/common/record_sets.h"
#include "backends/ndis/link_monitor.h"
#include "backends/ndis/nm_link_control.h"

namespace netconnect::backends {

class NdisBackend final : public INetConnectBase {
 public:
  // Makes the link monitor; throws when it cannot.
  using MonitorStart = std::function<std::shared_ptr<LinkMonitor>(LinkMonitor::Handler, LinkMonitor::StatusHandler)>;
  NdisBackend();
  // With a monitor of the caller's making (a test's that fails to start).
  explicit NdisBackend(MonitorStart start);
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
  bool SetUp(const unsigned short* name, AdminState state);
  template <typename Answer, typename Result>
  Result OverLinks(Answer answer, Result failure);
  // The monitor's held links when it runs (no second dump), else a dump.
  std::optional<std::vector<LinkInfo>> Links();
  void OnLinkEvent(const LinkEvent& event);
  void OnSubscription(Subscription subscription);
  // Starts the monitor when sinks are registered and none runs; stops it when none are.
  // A start that fails, and the first that succeeds after it, are told to the sinks.
  void Reconcile();

  std::atomic<int> m_lastError{0};
  Sinks m_sinks;
  // Declared after the sinks it tells, so its bus thread ends first.
  NmLinkControl m_manager{[this](const std::string& text) { ReportMessage(m_sinks, text); }};
  MonitorStart m_startMonitor;
  std::mutex m_monitorMutex;
  // Shared with a listing that reads its held links outside the lock.
  std::shared_ptr<LinkMonitor> m_monitor;
  bool m_startFailed = false;  // the last start threw; guarded by m_monitorMutex
  // Monitors stopped from their own thread, joined by the next caller on another thread.
  std::vector<std::shared_ptr<LinkMonitor>> m_retired;
};

}  // namespace netconnect::backends
