// What each role of the AT modem tells the host of itself; NC_MODEM_ROLE picks the role
// as in modem_plugin.cpp. No role can work without a modem port, so each says so, nor
// on a port ModemManager holds. The error texts are those of modem_errors.h: its plain
// codes, every +CME ERROR number it names and every errno a port's open can fail with;
// a port held by another process carries that process's number, which no table can list.
#include <netconnect/contracts/backend_descriptor.h>

#include <string>
#include <vector>

#include "backends/common/descriptor_parts.h"
#include "backends/modem/modem_errors.h"
#include "backends/modem/modem_manager_owner.h"
#include "backends/modem/modem_port.h"

namespace {

using namespace netconnect::backends;

const char* Unavailable() {
  std::string port;
  try {
    port = ConfiguredModemPort();
  } catch (...) {
    // A store that cannot be read holds no port either.
  }
  if (port.empty())
    return "no modem port is set (netconnect-host settings set modem port DEVICE, or NETCONNECT_MODEM_PORT)";
  try {
    if (!ModemManagerHoldsPort(port)) return nullptr;
  } catch (...) {
    return nullptr;
  }
  // The text outlives the call, as the table's contract asks.
  static thread_local std::string refusal;
  refusal = "ModemManager holds the modem port " + port +
            ": AT commands beside it would steal its answers; unset the port to use ModemManager, or stop "
            "ModemManager";
  return refusal.c_str();
}

constexpr ModemRoleDescription kRole = ModemRole(NC_MODEM_ROLE);

// The error entries and the texts they point to, made once.
class ErrorTable {
 public:
  ErrorTable() {
    constexpr int kLastPlain = kModemCallFailed;
    constexpr int kLastErrno = 133;
    for (int code = 1; code <= kLastPlain; ++code) Add(code);
    for (int n = 0; n < 200; ++n) {
      if (CmeErrorText(n) != nullptr) Add(ModemCmeError(n));
    }
    Add(ModemCmeError(kModemCmeUnknown));
    for (int err = 1; err <= kLastErrno; ++err) Add(ModemOpenFailed(err));
    for (std::size_t i = 0; i < m_texts.size(); ++i) m_entries.push_back({m_codes[i], m_texts[i].c_str()});
  }
  const NetConnectErrorText* Entries() const { return m_entries.data(); }
  unsigned Count() const { return static_cast<unsigned>(m_entries.size()); }

 private:
  void Add(int code) {
    if (std::string text = ModemErrorText(code); !text.empty()) {
      m_codes.push_back(code);
      m_texts.push_back(std::move(text));
    }
  }
  std::vector<int> m_codes;
  std::vector<std::string> m_texts;
  std::vector<NetConnectErrorText> m_entries;
};

}  // namespace

NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend() {
  static const ErrorTable errors;
  static const NetConnectBackendDescriptor descriptor = {
      NETCONNECT_DESCRIPTOR_VERSION,
      sizeof(NetConnectBackendDescriptor),
      kRole.role,
      "real",
      NETCONNECT_BLOCK_UTF8,
      0,
      kRole.states,
      kRole.stateCount,
      errors.Entries(),
      errors.Count(),
      Unavailable,
      0,
  };
  return &descriptor;
}
