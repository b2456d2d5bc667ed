#pragma once
// The plugin object of a sibling back-end's library: its identity, the container the host
// hands it, and QueryInterface answered from the back-end's table of interfaces. A plugin
// names its class id and plugin name, lists what it hands out, and its library ends with
// NETCONNECT_BACKEND_ENTRY_POINTS. A back-end with one object under one id, the usual
// shape, needs no table of its own:
//
//   class MyPlugin final : public netconnect::backend::OneInterfacePlugin<MyBackend, INetConnectBase> {
//    public:
//     MyPlugin() : OneInterfacePlugin(sibling_ids::kWiFiManClassId, "MyWlan", sibling_ids::kWiFiManInterfaceId) {}
//   };
//   NETCONNECT_BACKEND_ENTRY_POINTS(MyPlugin)
//
// Several objects: derive from PluginFrame, hold them, and list them in a table declared
// after them (so they exist once it does) that Interfaces() answers.

#include <netconnect/contracts/host_container.h>
#include <netconnect/export.h>

#include <span>
#include <utility>

namespace netconnect::backend {

// One interface a plugin hands out: the id the host asks for, and the object answering it.
struct OfferedInterface {
  int interfaceId;
  IBaseInterface* object;
};

// What the host reads of a sibling: plugin type 2, version 1.
inline constexpr int kSiblingPluginType = 2;
inline constexpr int kSiblingPluginVersion = 1;

class PluginFrame : public IBasePlugin {
 public:
  PluginFrame(const char* classId, const char* name) : m_classId(classId), m_name(name) {}
  PluginFrame(const PluginFrame&) = delete;
  PluginFrame& operator=(const PluginFrame&) = delete;

  void Release() override {}  // ended by ReleasePlugin, never by the host's Release
  int GetLastError() override { return 0; }
  void SetPluginContainer(IPluginContainer* container) override { m_container = container; }
  bool Init() override { return true; }
  // The table's object for the id; false with a null pointer for an id the table lacks, or
  // while the plugin serves nothing.
  bool QueryInterface(int interfaceId, IBaseInterface** out) override {
    if (out == nullptr) return false;
    *out = Serves() ? Find(interfaceId) : nullptr;
    return *out != nullptr;
  }
  int GetPluginType() override { return kSiblingPluginType; }
  const char* GetCLSID() override { return m_classId; }
  int GetVersion() override { return kSiblingPluginVersion; }
  const char* GetPluginName() override { return m_name; }
  bool IsAllowRelease() override { return true; }
  void OnDestroy() override {}

 protected:
  // The interfaces this plugin hands out, one row per id.
  virtual std::span<const OfferedInterface> Interfaces() const = 0;
  // Whether the plugin hands out anything now: a back-end with nothing to serve (no device
  // configured, a sibling its scenario leaves out) answers no id at all.
  virtual bool Serves() const { return true; }
  // The host's container, through which the plugin finds its own siblings; null until handed over.
  IPluginContainer* Container() const { return m_container; }

 private:
  IBaseInterface* Find(int interfaceId) const {
    for (const OfferedInterface& row : Interfaces()) {
      if (row.interfaceId == interfaceId) return row.object;
    }
    return nullptr;
  }

  const char* m_classId;
  const char* m_name;
  IPluginContainer* m_container = nullptr;
};

// The usual back-end plugin: one object of type Object, handed out as Interface under one
// interface id. Arguments after the id construct the object.
template <typename Object, typename Interface = Object>
class OneInterfacePlugin : public PluginFrame {
 public:
  template <typename... ObjectArguments>
  OneInterfacePlugin(const char* classId, const char* name, int interfaceId, ObjectArguments&&... arguments)
      : PluginFrame(classId, name),
        m_object(std::forward<ObjectArguments>(arguments)...),
        m_interfaces{{interfaceId, static_cast<Interface*>(&m_object)}} {}

 protected:
  const Object& Served() const { return m_object; }

 private:
  std::span<const OfferedInterface> Interfaces() const override { return m_interfaces; }

  Object m_object;
  const OfferedInterface m_interfaces[1];
};

}  // namespace netconnect::backend

// The entry points of a back-end's library: one plugin object per library, made by the
// first CreatePlugin and destroyed by ReleasePlugin, as the host expects. The argument is
// a type name, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define NETCONNECT_BACKEND_ENTRY_POINTS(PluginClass)       \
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
