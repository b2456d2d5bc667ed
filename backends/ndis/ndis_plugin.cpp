// The plugin library of the network-interface back-end, registered in the NDIS role.
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include "backends/ndis/ndis_backend.h"
#include "platform/siblings/sim_plugin.h"

namespace {

class NdisPlugin final : public netconnect::sim::SimPlugin {
 public:
  NdisPlugin() : SimPlugin(sibling_ids::kNdisClassId, "NetlinkNdisPlugin") {}

 protected:
  IBaseInterface* Lookup(int interfaceId) override {
    return interfaceId == sibling_ids::kNdisInterfaceId ? static_cast<INetConnectBase*>(&m_backend) : nullptr;
  }

 private:
  netconnect::backends::NdisBackend m_backend;
};

}  // namespace

NCSIM_PLUGIN_ENTRY_POINTS(NdisPlugin)
