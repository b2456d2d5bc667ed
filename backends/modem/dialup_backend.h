#pragma once
// The AT modem in the dial-up role.
//
//   IsReady           the modem answers, +CPIN: READY, and +CREG or +CEREG says registered
//                     (home or roaming)
//   GetConnectStatus  one record: profile = operator name (else its code), device = port,
//                     state below, type 0, signal from AT+CSQ as SignalPercent (-1 unknown);
//                     null when the modem does not answer. While a call is up: what the
//                     modem said before and since, without a command on the data line
//   GetDeviceList     one record: device = port, type text "modem", no MAC, state, type 0
//   Connect           dials ATD*99# on the back-end's own thread and answers true when the
//                     dial started (false while one is pending); the outcome arrives as
//                     events: state 1 when the dial starts, then state 4 and the message
//                     "CONNECT ..." or state 0 and the message of the failure ("NO CARRIER",
//                     "BUSY", "ERROR", "+CME ERROR: N", "timeout", "hang-up", "cancelled")
//   CancelConnect     ends a pending dial (reported as "cancelled")
//   Disconnect        ends a pending dial, drops DTR and sends ATH; state 0, message "hung up"
//   GetLastError      the code of the last failure (modem_errors.h), 0 after a success
//
// While a sink is registered, a thread of the back-end's own reads the modem's idle codes
// and reports each as a message, oldest first: a registration (+CREG, +CGREG, +CEREG)
// also as its state (unless a call is up), a NO CARRIER during a call also as state 0.
// Destroyed while a dial is pending, the back-end leaves the dial to the modem.
//
// State numbers: DialupState (dialup_state.h).
// After CONNECT the line carries a data call this plugin does not run. Delivery follows
// the rule of netconnect/delivery/sink_registry.h.

#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>
#include <netconnect/util/result.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backends/common/record_sets.h"
#include "backends/modem/dialup_state.h"

namespace netconnect::backends {

class NC_VISIBLE DialupBackend final : public INetConnectBase {
 public:
  DialupBackend();
  ~DialupBackend();

  void Release() override {}
  int GetLastError() override { return m_lastError; }
  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;
  bool Disconnect(const unsigned short* name) override;
  void CancelConnect() override;
  INetConnectStatus* GetConnectStatus() override;
  INetConnectDeviceList* GetDeviceList() override;
  void RegisterNetConnectEvent(INetConnectEvent* sink) override;
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override;
  bool IsReady() override;

 private:
  void RunDial();
  // Cancels a pending dial and joins its thread (unless called on that thread).
  void EndDial();
  std::optional<StatusRow> CurrentRow();
  // The idle reader runs while a sink is registered.
  void StartIdle();
  void StopIdle();
  void RunIdle(unsigned generation);
  void ReportIdle(const std::string& port, const std::string& line);
  // Keeps the code of the result's failure (0 for a success) for GetLastError; answers whether it succeeded.
  template <typename T>
  bool Note(const Result<T>& result);

  Sinks m_sinks;
  int m_cancelFd = -1;
  int m_wakeFd = -1;
  std::mutex m_dialMutex;
  std::thread m_dial;
  std::atomic<bool> m_dialing{false};
  std::atomic<bool> m_connected{false};
  std::atomic<bool> m_leaveDial{false};
  std::atomic<int> m_lastError{0};
  std::mutex m_idleMutex;  // starts and stops the reader; never held while it delivers or is joined
  std::thread m_idle;
  // The reader runs while the generation it started with is the current one.
  std::atomic<unsigned> m_idleGeneration{0};
  unsigned m_idleStarted = 0;
};

}  // namespace netconnect::backends
