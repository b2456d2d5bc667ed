#pragma once
// The AT modem in the dial-up role.
//
//   IsReady           the modem answers, +CPIN: READY, and +CREG or +CEREG says registered
//                     (home or roaming)
//   GetConnectStatus  one record: profile = operator name (else its code), device = port,
//                     state below, type 0, signal from AT+CSQ as SignalPercent (-1 unknown);
//                     null when the modem does not answer
//   GetDeviceList     one record: device = port, type text "modem", no MAC, state, type 0
//   Connect           dials ATD*99# on the back-end's own thread and answers true when the
//                     dial started (false while one is pending); the outcome arrives as
//                     events: state 1 when the dial starts, then state 4 and the message
//                     "CONNECT ..." or state 0 and the message of the failure ("NO CARRIER",
//                     "BUSY", "ERROR", "+CME ERROR: N", "timeout", "hang-up", "cancelled")
//   CancelConnect     ends a pending dial (reported as "cancelled")
//   Disconnect        ends a pending dial, drops DTR and sends ATH; state 0, message "hung up"
//
// State numbers: DialupState (dialup_state.h).
// After CONNECT the line carries a data call this plugin does not run: the host starts
// its PPP daemon on the port. Delivery follows the rule of netconnect/delivery/sink_registry.h.

#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "backends/common/record_sets.h"
#include "backends/modem/dialup_state.h"

namespace netconnect::backends {

class NC_VISIBLE DialupBackend final : public INetConnectBase {
 public:
  DialupBackend();
  ~DialupBackend();

  void Release() override {}
  int GetLastError() override { return 0; }
  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;
  bool Disconnect(const unsigned short* name) override;
  void CancelConnect() override;
  INetConnectStatus* GetConnectStatus() override;
  INetConnectDeviceList* GetDeviceList() override;
  void RegisterNetConnectEvent(INetConnectEvent* sink) override { m_sinks.Register(sink); }
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override { m_sinks.Unregister(sink); }
  bool IsReady() override;

 private:
  void RunDial();
  // Cancels a pending dial and joins its thread (unless called on that thread).
  void EndDial();
  std::optional<StatusRow> CurrentRow();

  Sinks m_sinks;
  int m_cancelFd = -1;
  std::mutex m_dialMutex;
  std::thread m_dial;
  std::atomic<bool> m_dialing{false};
  std::atomic<bool> m_connected{false};
};

}  // namespace netconnect::backends
