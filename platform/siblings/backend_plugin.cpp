// The plugin library of one simulated back-end; NCSIM_BACKEND picks which.
#include <netconnect/backend/plugin_frame.h>

#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_descriptor.h"

namespace {

// What a simulated back-end is, by NCSIM_BACKEND: its kind, identity and role name.
struct SimRole {
  netconnect::sim::BackendKind kind;
  const char* classId;
  int interfaceId;
  const char* name;
  const char* role;
};

// The order is the contract: NCSIM_BACKEND is the index, so 0 picks dialup, 1 wlan and 2 ndis.
// Moving a row changes which back-end an existing build setting produces.
constexpr SimRole kRoles[] = {
    {netconnect::sim::BackendKind::DialUp, sibling_ids::kDialUpClassId, sibling_ids::kDialUpInterfaceId,
     "SimDialUpPlugin", "dialup"},
    {netconnect::sim::BackendKind::Wlan, sibling_ids::kWiFiManClassId, sibling_ids::kWiFiManInterfaceId,
     "SimWiFiManPlugin", "wlan"},
    {netconnect::sim::BackendKind::Ndis, sibling_ids::kNdisClassId, sibling_ids::kNdisInterfaceId, "SimNdisPlugin",
     "ndis"},
};
// Being constexpr, the lookup happens while compiling: an index outside 0 to 2 stops the build
// instead of reading past the table.
constexpr SimRole kRole = kRoles[NCSIM_BACKEND];

class BackendPlugin final
    : public netconnect::backend::OneInterfacePlugin<netconnect::sim::SimBackend, INetConnectBase> {
 public:
  BackendPlugin() : OneInterfacePlugin(kRole.classId, kRole.name, kRole.interfaceId, kRole.kind) {}

 private:
  // Asks the served back-end on every call and keeps no copy here, so the answer follows whatever
  // Present() says at that moment.
  bool Serves() const override { return Served().Present(); }
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(BackendPlugin)
NCSIM_DESCRIPTOR(kRole.role, netconnect::sim::StateNames::Listed)
