// The plugin library of one role of the AT modem; NC_MODEM_ROLE picks which:
// 0 dial-up back-end, 1 SIM plugin, 2 network-information plugin. All three share the
// one Modem of libncmodem. With no modem port set, the role answers no interface.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <tuple>

#include "backends/common/modem_role_ids.h"
#include "backends/modem/dialup_backend.h"
#include "backends/modem/modem.h"
#include "backends/modem/modem_port.h"

namespace {

using netconnect::backends::Modem;
using netconnect::backends::ModemConfig;

class ModemSim final : public ISIMService {
 public:
  void Release() override {}
  int GetLastError() override { return m_lastError; }
  // At most 23 characters and a NUL: the caller's buffer is 24 bytes.
  bool GetIMSI(char* buffer) override {
    if (buffer == nullptr) return false;
    try {
      const auto imsi = Modem::Instance().Imsi(ModemConfig::FromEnvironment());
      m_lastError = imsi ? 0 : imsi.Error().code;
      if (!imsi) return false;
      const std::size_t n = std::min<std::size_t>(imsi->size(), 23);
      std::memcpy(buffer, imsi->data(), n);
      buffer[n] = '\0';
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  std::atomic<int> m_lastError{0};  // of modem_errors.h
};

class ModemNetworkInfo final : public INetworkInfo {
 public:
  void Release() override {}
  int GetLastError() override { return m_lastError; }
  // Only the code field is written, NUL-terminated within its 8 bytes.
  bool GetRegisteredNetwork(int* /*first*/, NETWORK_INFO_RECORD* record, int* /*second*/) override {
    if (record == nullptr) return false;
    try {
      const auto code = Modem::Instance().OperatorCode(ModemConfig::FromEnvironment());
      m_lastError = code ? 0 : code.Error().code;
      if (!code) return false;
      const std::size_t n = std::min(code->size(), sizeof(record->szNetworkCode) - 1);
      std::memcpy(record->szNetworkCode, code->data(), n);
      record->szNetworkCode[n] = '\0';
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  std::atomic<int> m_lastError{0};  // of modem_errors.h
};

constexpr std::size_t kRole = NC_MODEM_ROLE;
constexpr const char* kNames[] = {"AtModemDialUpPlugin", "AtModemSimPlugin", "AtModemNetworkInfoPlugin"};
using Role = std::tuple_element_t<kRole, std::tuple<netconnect::backends::DialupBackend, ModemSim, ModemNetworkInfo>>;
using netconnect::backends::kModemRoleIds;

class ModemRolePlugin final
    : public netconnect::backend::OneInterfacePlugin<Role, netconnect::backends::ModemRoleInterface<kRole>> {
 public:
  ModemRolePlugin()
      : OneInterfacePlugin(kModemRoleIds[kRole].classId, kNames[kRole], kModemRoleIds[kRole].interfaceId) {}

 private:
  bool Serves() const override { return !netconnect::backends::ConfiguredModemPort().empty(); }
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(ModemRolePlugin)
