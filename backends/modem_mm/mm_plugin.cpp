// The plugin library of one modem role over ModemManager; NC_MM_ROLE picks which:
// 0 dial-up back-end, 1 SIM plugin, 2 network-information plugin.
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include "backends/modem_mm/mm_roles.h"
#include "platform/siblings/sim_plugin.h"

namespace {

#if NC_MM_ROLE == 0
constexpr const char* kClassId = sibling_ids::kDialUpClassId;
constexpr int kInterfaceId = sibling_ids::kDialUpInterfaceId;
constexpr const char* kName = "ModemManagerDialUpPlugin";
using Role = netconnect::backends::MmDialup;
using RoleInterface = INetConnectBase;
#elif NC_MM_ROLE == 1
constexpr const char* kClassId = sibling_ids::kSimClassId;
constexpr int kInterfaceId = sibling_ids::kSimInterfaceId;
constexpr const char* kName = "ModemManagerSimPlugin";
using Role = netconnect::backends::MmSim;
using RoleInterface = ISIMService;
#else
constexpr const char* kClassId = sibling_ids::kNetworkInfoClassId;
constexpr int kInterfaceId = sibling_ids::kNetworkInfoInterfaceId;
constexpr const char* kName = "ModemManagerNetworkInfoPlugin";
using Role = netconnect::backends::MmNetworkInfo;
using RoleInterface = INetworkInfo;
#endif

class MmRolePlugin final : public netconnect::sim::SimPlugin {
 public:
  MmRolePlugin() : SimPlugin(kClassId, kName) {}

 protected:
  IBaseInterface* Lookup(int interfaceId) override {
    return interfaceId == kInterfaceId ? static_cast<RoleInterface*>(&m_role) : nullptr;
  }

 private:
  // The role keeps only a reference to the modem; the modem goes first (its thread
  // joined), so no reply reaches a role already gone.
  Role m_role{m_modem};
  netconnect::backends::MmModem m_modem;
};

}  // namespace

NCSIM_PLUGIN_ENTRY_POINTS(MmRolePlugin)
