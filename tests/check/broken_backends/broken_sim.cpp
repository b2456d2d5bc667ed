// A SIM plugin that answers a 15-digit IMSI; built with BROKEN_IMSI_PAST_END it writes
// 24 digits and their NUL at byte 24, one past its buffer.
#include <netconnect/contracts/host_container.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include <cstring>

namespace {

class Sim final : public ISIMService {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  bool GetIMSI(char* buffer) override {
#ifdef BROKEN_IMSI_PAST_END
    std::memcpy(buffer, "262019876543210123456789", 25);
#else
    std::memcpy(buffer, "262019876543210", 16);
#endif
    return true;
  }
};

class Plugin final : public IBasePlugin {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  void SetPluginContainer(IPluginContainer* /*container*/) override {}
  bool Init() override { return true; }
  bool QueryInterface(int interfaceId, IBaseInterface** out) override {
    if (out == nullptr) return false;
    *out = interfaceId == sibling_ids::kSimInterfaceId ? &m_sim : nullptr;
    return *out != nullptr;
  }
  int GetPluginType() override { return 2; }
  const char* GetCLSID() override { return sibling_ids::kSimClassId; }
  int GetVersion() override { return 1; }
  const char* GetPluginName() override { return "BrokenSim"; }
  bool IsAllowRelease() override { return true; }
  void OnDestroy() override {}

 private:
  Sim m_sim;
};

Plugin* g_plugin = nullptr;

}  // namespace

NETCONNECT_ENTRY IBasePlugin* CreatePlugin() {
  if (g_plugin == nullptr) g_plugin = new Plugin();
  return g_plugin;
}

NETCONNECT_ENTRY void ReleasePlugin() {
  delete g_plugin;
  g_plugin = nullptr;
}
