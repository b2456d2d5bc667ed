#pragma once
// The Wi-Fi back-end (the WLAN role) over NetworkManager on the system bus.
//
//   GetDeviceList      one record per Wi-Fi device (see wlan_view.h), type 1
//   GetConnectStatus   active, then saved, then merely visible networks (wlan_view.h)
//   Connect(param, t)  param: a NUL-terminated UTF-16 name of at most 256 units, a saved
//                      connection's id or SSID, or a visible network's SSID as the status
//                      records show it. A saved connection is activated; an open network
//                      without one is added and activated; a network needing a secret is
//                      refused (no secret passes through this interface)
//   Disconnect(name)   deactivates the active connection of that name
//   CancelConnect      deactivates the Wi-Fi connections still activating
//   IsReady            true while NetworkManager answers
//
// The three requests answer at once from the copy of NetworkManager's objects; the
// outcome arrives as events, a refusal by NetworkManager as a message and in
// GetLastError. Failed calls answer false (or null) with a WlanError code of
// wlan_facts.h; successful ones reset it to 0. States are the WlanState numbers.
//
// One bus thread, started by the first call, keeps the copy and calls the sinks (see
// wlan_events.h) through the delivery rule of netconnect/delivery/sink_registry.h, with
// no lock held; it ends when the back-end is destroyed. No call on the caller's
// thread waits for the bus, except the first, which waits up to three seconds for the
// first look at it.

#include <netconnect/contracts/siblings.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "backends/common/record_sets.h"
#include "backends/dbus/bus_client.h"
#include "backends/wlan_nm/wlan_view.h"

namespace netconnect::backends {

class WlanBackend final : public INetConnectBase {
 public:
  WlanBackend() = default;
  ~WlanBackend();

  void Release() override {}
  int GetLastError() override { return m_lastError.load(); }
  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;
  bool Disconnect(const unsigned short* name) override;
  void CancelConnect() override;
  INetConnectStatus* GetConnectStatus() override;
  INetConnectDeviceList* GetDeviceList() override;
  void RegisterNetConnectEvent(INetConnectEvent* sink) override;
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override;
  bool IsReady() override;

 private:
  // The bus client, started on first use; null (with the reason in GetLastError) while
  // NetworkManager does not answer.
  dbus::BusClient* Answering();
  dbus::BusClient& Client();
  // A record set made by `make` from the records now; null when NetworkManager does not answer.
  template <typename Set, typename Make>
  Set* FromSnapshot(Make make);
  // Queues `member` on the manager; a refusal is told to the sinks as "<what> failed: ...".
  void Request(dbus::BusClient& client, const char* member, std::function<int(sd_bus_message*)> append,
               const std::string& what);
  void Deactivate(dbus::BusClient& client, const std::vector<std::string>& paths, const std::string& what);
  void OnChange(const dbus::Change& change, const dbus::ObjectCache& cache);

  std::atomic<int> m_lastError{0};
  Sinks m_sinks;
  std::mutex m_clientMutex;
  std::unique_ptr<dbus::BusClient> m_client;
  // Only the bus thread touches these.
  WlanSnapshot m_reported;
  bool m_dirty = false;
  bool m_lost = false;
};

}  // namespace netconnect::backends
