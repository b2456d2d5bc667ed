// The plugin library of the Wi-Fi back-end over NetworkManager, registered in the WLAN role.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include "backends/wlan_nm/wlan_backend.h"

namespace {

class WlanPlugin final
    : public netconnect::backend::OneInterfacePlugin<netconnect::backends::WlanBackend, INetConnectBase> {
 public:
  WlanPlugin()
      : OneInterfacePlugin(sibling_ids::kWiFiManClassId, "NetworkManagerWlanPlugin", sibling_ids::kWiFiManInterfaceId) {
  }
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(WlanPlugin)
