// The plugin library of the network-interface back-end, registered in the NDIS role.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include "backends/ndis/ndis_backend.h"

namespace {

class NdisPlugin final
    : public netconnect::backend::OneInterfacePlugin<netconnect::backends::NdisBackend, INetConnectBase> {
 public:
  NdisPlugin() : OneInterfacePlugin(sibling_ids::kNdisClassId, "NetlinkNdisPlugin", sibling_ids::kNdisInterfaceId) {}
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(NdisPlugin)
