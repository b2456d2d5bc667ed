#pragma once
// Our stand-in for the host's plugin container: answers QueryPluginInterface by
// class id and interface id from the plugins it was given.
//
// The container does not own the plugins. An optional hook sees every lookup
// before it is answered, for tracing and for injecting faults (it may throw).

#include <netconnect/contracts/host_container.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace netconnect::platform {

class PluginContainer : public IPluginContainer {
 public:
  // Called before each lookup with (classId, interfaceId); may throw to simulate a failing host.
  using LookupHook = std::function<void(const char* classId, int interfaceId)>;

  void Release() override {}
  int GetLastError() override { return 0; }
  bool QueryPluginInterface(const char* classId, int interfaceId, IBaseInterface** out) override;

  // Registers a plugin under the class id it answers; a later one with the same id replaces it.
  void Add(IBasePlugin* plugin);
  // Registers a plugin under a class id of the caller's choosing.
  void Add(const std::string& classId, IBasePlugin* plugin);
  void Remove(const std::string& classId);
  void Clear();
  void SetLookupHook(LookupHook hook);

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, IBasePlugin*> m_plugins;
  LookupHook m_hook;
};

}  // namespace netconnect::platform
