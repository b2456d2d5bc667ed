// The plugin library of one role of the AT modem; NC_MODEM_ROLE picks which:
// 0 dial-up back-end, 1 SIM plugin, 2 network-information plugin. All three share the
// one Modem of libncmodem. With no modem port set, the role answers no interface.
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "backends/modem/dialup_backend.h"
#include "backends/modem/modem.h"
#include "backends/modem/modem_port.h"
#include "platform/siblings/sim_plugin.h"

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
      m_lastError = imsi ? 0 : Modem::Instance().LastError();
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
      m_lastError = code ? 0 : Modem::Instance().LastError();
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

#if NC_MODEM_ROLE == 0
constexpr const char* kClassId = sibling_ids::kDialUpClassId;
constexpr int kInterfaceId = sibling_ids::kDialUpInterfaceId;
constexpr const char* kName = "AtModemDialUpPlugin";
using Role = netconnect::backends::DialupBackend;
using RoleInterface = INetConnectBase;
#elif NC_MODEM_ROLE == 1
constexpr const char* kClassId = sibling_ids::kSimClassId;
constexpr int kInterfaceId = sibling_ids::kSimInterfaceId;
constexpr const char* kName = "AtModemSimPlugin";
using Role = ModemSim;
using RoleInterface = ISIMService;
#else
constexpr const char* kClassId = sibling_ids::kNetworkInfoClassId;
constexpr int kInterfaceId = sibling_ids::kNetworkInfoInterfaceId;
constexpr const char* kName = "AtModemNetworkInfoPlugin";
using Role = ModemNetworkInfo;
using RoleInterface = INetworkInfo;
#endif

class ModemRolePlugin final : public netconnect::sim::SimPlugin {
 public:
  ModemRolePlugin() : SimPlugin(kClassId, kName) {}

 protected:
  IBaseInterface* Lookup(int interfaceId) override {
    if (interfaceId != kInterfaceId || netconnect::backends::ConfiguredModemPort().empty()) return nullptr;
    return static_cast<RoleInterface*>(&m_role);
  }

 private:
  Role m_role;
};

}  // namespace

NCSIM_PLUGIN_ENTRY_POINTS(ModemRolePlugin)
