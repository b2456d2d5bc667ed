#pragma once
// The three modem roles over ModemManager's first modem (mm_modem.h).
//
// SIM             GetIMSI: the SIM object's Imsi (at most 23 characters and a NUL)
// network info    GetRegisteredNetwork: Modem3gpp.OperatorCode (5 or 6 digits) while
//                 the modem is registered, home or roaming
// dial-up         GetConnectStatus / GetDeviceList: one record each (mm_view.h)
//                 Connect(block, type): Simple.Connect. The block is null (ModemManager's
//                   default settings) or a NUL-terminated UTF-16 text of at most 256
//                   units: "<apn>" or "<apn>\n<user>\n<password>". The password goes to
//                   ModemManager only: it is never logged nor told to a sink
//                 Disconnect(name): Simple.Disconnect of every bearer (name unused)
//                 CancelConnect: ends a connect still in progress the same way
//                 IsReady: a modem, unlocked, registered home or roaming
//                 The three requests answer at once; the outcome arrives as events
//                 ("connect failed: ... (<ModemManager's error name>)", "connected",
//                 "disconnected", "cancelled") besides the state changes
//
// Failed calls answer false (or null) with an MmError code of mm_facts.h; successful
// ones reset it to 0.

#include <netconnect/contracts/siblings.h>

#include <atomic>

#include "backends/modem_mm/mm_modem.h"

namespace netconnect::backends {

class MmSim final : public ISIMService {
 public:
  explicit MmSim(MmModem& modem) : m_modem(modem) {}
  void Release() override {}
  int GetLastError() override { return m_lastError.load(); }
  bool GetIMSI(char* buffer) override;

 private:
  MmModem& m_modem;
  std::atomic<int> m_lastError{0};
};

class MmNetworkInfo final : public INetworkInfo {
 public:
  explicit MmNetworkInfo(MmModem& modem) : m_modem(modem) {}
  void Release() override {}
  int GetLastError() override { return m_lastError.load(); }
  bool GetRegisteredNetwork(int* first, NETWORK_INFO_RECORD* record, int* second) override;

 private:
  MmModem& m_modem;
  std::atomic<int> m_lastError{0};
};

class MmDialup final : public INetConnectBase {
 public:
  explicit MmDialup(MmModem& modem) : m_modem(modem) {}
  void Release() override {}
  int GetLastError() override;
  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;
  bool Disconnect(const unsigned short* name) override;
  void CancelConnect() override;
  INetConnectStatus* GetConnectStatus() override;
  INetConnectDeviceList* GetDeviceList() override;
  void RegisterNetConnectEvent(INetConnectEvent* sink) override;
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override;
  bool IsReady() override;

 private:
  // The view when there is a modem; else empty with the reason kept.
  std::optional<MmView> Modem();

  MmModem& m_modem;
  std::atomic<int> m_lastError{0};
  std::atomic<bool> m_connecting{false};
  // A queued call's failure since the last request, told by GetLastError.
  std::atomic<bool> m_callFailed{false};
};

}  // namespace netconnect::backends
