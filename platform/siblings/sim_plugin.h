#pragma once
// The plugin frame every simulated sibling shares: identity, container, and
// QueryInterface answered from the role interfaces the scenario says exist.

#include <netconnect/contracts/host_container.h>
#include <netconnect/export.h>

#include <string>
#include <utility>

namespace netconnect::sim {

class SimPlugin : public IBasePlugin {
 public:
  SimPlugin(const char* classId, const char* name) : m_classId(classId), m_name(name) {}

  void Release() override {}
  int GetLastError() override { return 0; }
  void SetPluginContainer(IPluginContainer* container) override { m_container = container; }
  bool Init() override { return true; }
  bool QueryInterface(int interfaceId, IBaseInterface** out) override {
    if (out == nullptr) return false;
    *out = Lookup(interfaceId);
    return *out != nullptr;
  }
  int GetPluginType() override { return 2; }
  const char* GetCLSID() override { return m_classId; }
  int GetVersion() override { return 1; }
  const char* GetPluginName() override { return m_name; }
  bool IsAllowRelease() override { return true; }
  void OnDestroy() override {}

 protected:
  // The interface for an id, or null when the id is unknown or the sibling is absent.
  virtual IBaseInterface* Lookup(int interfaceId) = 0;
  IPluginContainer* Container() const { return m_container; }

 private:
  const char* m_classId;
  const char* m_name;
  IPluginContainer* m_container = nullptr;
};

}  // namespace netconnect::sim

// The entry points of a simulated sibling's library: one plugin object per library,
// made on the first CreatePlugin and destroyed by ReleasePlugin, as the host expects.
// The argument is a type name, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define NCSIM_PLUGIN_ENTRY_POINTS(PluginClass)             \
  namespace {                                              \
  PluginClass* g_plugin = nullptr;                         \
  }                                                        \
  NETCONNECT_ENTRY IBasePlugin* CreatePlugin() {           \
    if (g_plugin == nullptr) g_plugin = new PluginClass(); \
    return g_plugin;                                       \
  }                                                        \
  NETCONNECT_ENTRY void ReleasePlugin() {                  \
    delete g_plugin;                                       \
    g_plugin = nullptr;                                    \
  }
// NOLINTEND(bugprone-macro-parentheses)
