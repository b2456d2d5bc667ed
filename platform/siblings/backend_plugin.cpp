// The plugin library of one simulated back-end; NCSIM_BACKEND picks which.
#include <netconnect/export.h>

#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_descriptor.h"
#include "platform/siblings/sim_plugin.h"

namespace {

#if NCSIM_BACKEND == 0
constexpr auto kKind = netconnect::sim::BackendKind::DialUp;
constexpr const char* kClassId = sibling_ids::kDialUpClassId;
constexpr int kInterfaceId = sibling_ids::kDialUpInterfaceId;
constexpr const char* kName = "SimDialUpPlugin";
constexpr const char* kRole = "dialup";
#elif NCSIM_BACKEND == 1
constexpr auto kKind = netconnect::sim::BackendKind::Wlan;
constexpr const char* kClassId = sibling_ids::kWiFiManClassId;
constexpr int kInterfaceId = sibling_ids::kWiFiManInterfaceId;
constexpr const char* kName = "SimWiFiManPlugin";
constexpr const char* kRole = "wlan";
#else
constexpr auto kKind = netconnect::sim::BackendKind::Ndis;
constexpr const char* kClassId = sibling_ids::kNdisClassId;
constexpr int kInterfaceId = sibling_ids::kNdisInterfaceId;
constexpr const char* kName = "SimNdisPlugin";
constexpr const char* kRole = "ndis";
#endif

class BackendPlugin final : public netconnect::sim::SimPlugin {
 public:
  BackendPlugin() : SimPlugin(kClassId, kName), m_backend(kKind) {}

 protected:
  IBaseInterface* Lookup(int interfaceId) override {
    if (interfaceId != kInterfaceId || !m_backend.Present()) return nullptr;
    return static_cast<INetConnectBase*>(&m_backend);
  }

 private:
  netconnect::sim::SimBackend m_backend;
};

}  // namespace

NCSIM_PLUGIN_ENTRY_POINTS(BackendPlugin)
NCSIM_DESCRIPTOR(kRole, true)
