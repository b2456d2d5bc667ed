// A network-information plugin that answers code 26201; built with BROKEN_PAST_RECORD it
// also sets the byte after its 137-byte record.
#include <netconnect/contracts/host_container.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include <cstring>

#include "platform/siblings/sim_plugin.h"

namespace {

class NetworkInfo final : public INetworkInfo {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  bool GetRegisteredNetwork(int* /*first*/, NETWORK_INFO_RECORD* record, int* /*second*/) override {
    std::memcpy(record->szNetworkCode, "26201", 6);
#ifdef BROKEN_PAST_RECORD
    reinterpret_cast<unsigned char*>(record)[sizeof(NETWORK_INFO_RECORD)] = 0;
#endif
    return true;
  }
};

class Plugin final : public netconnect::sim::SimPlugin {
 public:
  Plugin() : SimPlugin(sibling_ids::kNetworkInfoClassId, "BrokenNetworkInfo") {}

 protected:
  IBaseInterface* Lookup(int interfaceId) override {
    return interfaceId == sibling_ids::kNetworkInfoInterfaceId ? &m_info : nullptr;
  }

 private:
  NetworkInfo m_info;
};

}  // namespace

NCSIM_PLUGIN_ENTRY_POINTS(Plugin)
