/*
 * Serves the SIM, network-information and dial-up roles by taking a view from MmModem and turning
 * it into a return value and a last-error code. The first two copy text into the caller's memory.
 * The dial-up role queues Connect and Disconnect and returns at once: true means queued, and the
 * outcome comes later on the bus thread, as a sink message and, on failure, through m_callFailed.
 * Exceptions end in these methods as a false, a null or an error code, so they do not reach the
 * host.
 */
#include "backends/modem_mm/mm_roles.h"

#include <netconnect/utf16_string.h>

#include <algorithm>
#include <cstring>

#include "backends/modem_mm/mm_facts.h"

namespace netconnect::backends {

namespace {

constexpr std::size_t kMaxBlockUnits = 256;

struct ConnectSettings {
  std::string apn, user, password;
};

// The block of Connect; empty when it is not of the documented form.
std::optional<ConnectSettings> SettingsOf(const unsigned short* units) {
  // No block at all is valid: the settings stay empty and Connect sends an empty dictionary.
  if (units == nullptr) return ConnectSettings{};
  std::size_t n = 0;
  while (n <= kMaxBlockUnits && units[n] != 0) ++n;
  // 256 units with the NUL in the 257th pass; if that one is not zero either, n reaches 257 and
  // the block is refused.
  if (n > kMaxBlockUnits) return std::nullopt;
  const std::string text = netconnect::ToUtf8(netconnect::Utf16View(units, n));
  std::vector<std::string> lines{{}};
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  // Either the APN alone or APN, user and password. "internet" is one line and passes, while
  // "internet\n" makes two and is refused.
  if (lines.size() != 1 && lines.size() != 3) return std::nullopt;
  if (lines.size() == 1) return ConnectSettings{lines[0], {}, {}};
  return ConnectSettings{lines[0], lines[1], lines[2]};
}

// `r` keeps the first negative result and turns the later steps into no-ops. Empty values are left
// out, so "internet\n\n" sends only the APN.
int AppendSettings(sd_bus_message* m, const ConnectSettings& s) {
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  const auto add = [&](const char* key, const std::string& value) {
    if (r >= 0 && !value.empty()) r = sd_bus_message_append(m, "{sv}", key, "s", value.c_str());
  };
  add("apn", s.apn);
  add("user", s.user);
  add("password", s.password);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// For Simple.Disconnect the path "/" means every bearer of the modem.
int AppendAllBearers(sd_bus_message* m) { return sd_bus_message_append(m, "o", "/"); }

}  // namespace

bool MmSim::GetIMSI(char* buffer) {
  if (buffer == nullptr) return false;
  try {
    const auto view = m_modem.View();
    const int error = view ? SimError(*view) : view.Error();
    m_lastError = error;
    if (error != kMmOk) return false;
    // The caller's buffer must hold 24 bytes: at most 23 characters and the NUL. An IMSI of 15
    // digits fills 16.
    const std::size_t n = std::min<std::size_t>(view->imsi.size(), 23);
    std::memcpy(buffer, view->imsi.data(), n);
    buffer[n] = '\0';
    return true;
  } catch (...) {
    m_lastError = kMmNoValue;
    return false;
  }
}

bool MmNetworkInfo::GetRegisteredNetwork(int* /*first*/, NETWORK_INFO_RECORD* record, int* /*second*/) {
  if (record == nullptr) return false;
  try {
    const auto view = m_modem.View();
    const int error = view ? NetworkError(*view) : view.Error();
    m_lastError = error;
    if (error != kMmOk) return false;
    // 5 or 6 digits: always room for the NUL.
    std::memcpy(record->szNetworkCode, view->operatorCode.data(), view->operatorCode.size());
    record->szNetworkCode[view->operatorCode.size()] = '\0';
    return true;
  } catch (...) {
    m_lastError = kMmNoValue;
    return false;
  }
}

// A queued call that failed later takes precedence over m_lastError until the next Connect or
// Modem() clears the flag.
int MmDialup::GetLastError() {
  if (m_callFailed.load()) return m_modem.LastCallError();
  return m_lastError.load();
}

// Common start of the dial-up calls: forgets an earlier asynchronous failure and, when it returns
// nothing, has left the reason in m_lastError.
std::optional<MmView> MmDialup::Modem() {
  m_callFailed = false;
  auto view = m_modem.View();
  const int error = !view ? view.Error() : view->modem ? kMmOk : kMmNoModem;
  m_lastError = error;
  if (error != kMmOk) return std::nullopt;
  return std::move(*view);
}

bool MmDialup::Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE /*type*/) {
  try {
    // Cleared here as well as in Modem(), because a bad block returns before that call and an old
    // failure would hide kMmBadParameter.
    m_callFailed = false;
    const auto settings = SettingsOf(static_cast<const unsigned short*>(param));
    if (!settings) {
      m_lastError = kMmBadParameter;
      return false;
    }
    const auto view = Modem();
    if (!view) return false;
    // Only a locked or missing SIM stops the call here; other SIM errors, such as a value not read
    // yet, are left for ModemManager to judge.
    if (const int locked = SimError(*view); locked == kMmSimLocked || locked == kMmNoSim) {
      m_lastError = locked;
      return false;
    }
    // Set before queueing, since the reply may run on the bus thread before Simple returns and its
    // false must come last.
    m_connecting = true;
    m_modem.Simple(
        *view, "Connect", [s = *settings](sd_bus_message* m) { return AppendSettings(m, s); }, "connect",
        [this](bool ok) {
          m_connecting = false;
          if (!ok) m_callFailed = true;
          if (ok) ReportMessage(m_modem.EventSinks(), "connected");
        });
    return true;
  } catch (...) {
    m_lastError = kMmConnectFailed;
    return false;
  }
}

bool MmDialup::Disconnect(const unsigned short* /*name*/) {
  try {
    const auto view = Modem();
    if (!view) return false;
    m_modem.Simple(*view, "Disconnect", AppendAllBearers, "disconnect", [this](bool ok) {
      if (!ok) m_callFailed = true;
      if (ok) ReportMessage(m_modem.EventSinks(), "disconnected");
    });
    return true;
  } catch (...) {
    m_lastError = kMmConnectFailed;
    return false;
  }
}

// Acts only while a Connect awaits its answer. That Connect's own callback clears m_connecting,
// not this one.
void MmDialup::CancelConnect() {
  try {
    if (!m_connecting.load()) return;
    const auto view = Modem();
    if (!view) return;
    m_modem.Simple(*view, "Disconnect", AppendAllBearers, "cancel", [this](bool ok) {
      if (ok) ReportMessage(m_modem.EventSinks(), "cancelled");
    });
  } catch (...) {
    m_lastError = kMmConnectFailed;
  }
}

INetConnectStatus* MmDialup::GetConnectStatus() {
  try {
    const auto view = Modem();
    // A new set with one row, not kept here; null when there is no view.
    return view ? new StatusSet({StatusOf(*view)}) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

INetConnectDeviceList* MmDialup::GetDeviceList() {
  try {
    const auto view = Modem();
    return view ? new DeviceSet({DeviceOf(*view)}) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

bool MmDialup::IsReady() {
  try {
    const auto view = Modem();
    return view && NetworkError(*view) == kMmOk;
  } catch (...) {
    return false;
  }
}

void MmDialup::RegisterNetConnectEvent(INetConnectEvent* sink) {
  try {
    // Start goes through Client(), so the first registration may block for up to three seconds.
    if (m_modem.EventSinks().Register(sink)) m_modem.Start();
  } catch (...) {
    // No thread could follow ModemManager for the events.
    m_lastError = kMmNoManager;
  }
}

void MmDialup::UnRegisterNetConnectEvent(INetConnectEvent* sink) {
  try {
    m_modem.EventSinks().Unregister(sink);
  } catch (...) {
    m_lastError = kMmNoManager;
  }
}

}  // namespace netconnect::backends
