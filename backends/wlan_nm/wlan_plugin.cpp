// The plugin library of the Wi-Fi back-end over NetworkManager, registered in the WLAN role.
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include "backends/wlan_nm/wlan_backend.h"
#include "platform/siblings/sim_plugin.h"

namespace {

class WlanPlugin final : public netconnect::sim::SimPlugin {
 public:
  WlanPlugin() : SimPlugin(sibling_ids::kWiFiManClassId, "NetworkManagerWlanPlugin") {}

 protected:
  IBaseInterface* Lookup(int interfaceId) override {
    return interfaceId == sibling_ids::kWiFiManInterfaceId ? static_cast<INetConnectBase*>(&m_backend) : nullptr;
  }

 private:
  netconnect::backends::WlanBackend m_backend;
};

}  // namespace

NCSIM_PLUGIN_ENTRY_POINTS(WlanPlugin)
