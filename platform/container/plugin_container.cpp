/*
 * Maps class ids to plugin pointers under one mutex and forwards each interface query to the
 * plugin found. Registered plugins must outlive their entries, since only raw pointers are kept.
 */
#include "platform/container/plugin_container.h"

#include <utility>

namespace netconnect::platform {

bool PluginContainer::QueryPluginInterface(const char* classId, int interfaceId, IBaseInterface** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (classId == nullptr) return false;
  IBasePlugin* plugin = nullptr;
  LookupHook hook;
  {
    std::lock_guard lock(m_mutex);
    hook = m_hook;
    auto it = m_plugins.find(classId);
    if (it != m_plugins.end()) plugin = it->second;
  }
  // Runs outside the lock, so the hook may itself call Add, Remove or SetLookupHook without a
  // deadlock. The plugin was chosen before, so such a change shows from the next lookup on.
  if (hook) hook(classId, interfaceId);
  if (plugin == nullptr) return false;
  return plugin->QueryInterface(interfaceId, out) && *out != nullptr;
}

void PluginContainer::Add(IBasePlugin* plugin) {
  if (plugin == nullptr || plugin->GetCLSID() == nullptr) return;
  Add(plugin->GetCLSID(), plugin);
}

void PluginContainer::Add(const std::string& classId, IBasePlugin* plugin) {
  std::lock_guard lock(m_mutex);
  m_plugins[classId] = plugin;
}

void PluginContainer::Remove(const std::string& classId) {
  std::lock_guard lock(m_mutex);
  m_plugins.erase(classId);
}

void PluginContainer::Clear() {
  std::lock_guard lock(m_mutex);
  m_plugins.clear();
}

void PluginContainer::SetLookupHook(LookupHook hook) {
  std::lock_guard lock(m_mutex);
  m_hook = std::move(hook);
}

}  // namespace netconnect::platform
