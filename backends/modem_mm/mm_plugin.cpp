// The plugin library of one modem role over ModemManager; NC_MM_ROLE picks which:
// 0 dial-up back-end, 1 SIM plugin, 2 network-information plugin.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include <cstddef>
#include <tuple>

#include "backends/common/modem_role_ids.h"
#include "backends/modem_mm/mm_roles.h"

namespace {

using netconnect::backend::OfferedInterface;

constexpr std::size_t kRole = NC_MM_ROLE;
constexpr const char* kNames[] = {"ModemManagerDialUpPlugin", "ModemManagerSimPlugin", "ModemManagerNetworkInfoPlugin"};
using Role = std::tuple_element_t<kRole, std::tuple<netconnect::backends::MmDialup, netconnect::backends::MmSim,
                                                    netconnect::backends::MmNetworkInfo>>;
using netconnect::backends::kModemRoleIds;

class MmRolePlugin final : public netconnect::backend::PluginFrame {
 public:
  MmRolePlugin() : PluginFrame(kModemRoleIds[kRole].classId, kNames[kRole]) {}

 private:
  std::span<const OfferedInterface> Interfaces() const override { return m_interfaces; }

  // The role keeps only a reference to the modem; the modem goes first (its thread
  // joined), so no reply reaches a role already gone.
  Role m_role{m_modem};
  netconnect::backends::MmModem m_modem;
  const OfferedInterface m_interfaces[1] = {
      {kModemRoleIds[kRole].interfaceId, static_cast<netconnect::backends::ModemRoleInterface<kRole>*>(&m_role)}};
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(MmRolePlugin)
