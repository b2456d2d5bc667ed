// A network-information plugin that answers code 26201; built with BROKEN_PAST_RECORD it
// also sets the byte after its 137-byte record.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include <cstring>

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

class Plugin final : public netconnect::backend::OneInterfacePlugin<NetworkInfo> {
 public:
  Plugin()
      : OneInterfacePlugin(sibling_ids::kNetworkInfoClassId, "BrokenNetworkInfo",
                           sibling_ids::kNetworkInfoInterfaceId) {}
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(Plugin)
