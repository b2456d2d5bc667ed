#pragma once
// A sibling module loaded as the container loads it: dlopen with every symbol resolved,
// its CreatePlugin and ReleasePlugin found. Release ends the plugin, Close the module.
#include <dlfcn.h>
#include <netconnect/netconnect_interfaces.h>

#include <string>

namespace netconnect::test {

class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) {
      m_error = dlerror();
      return;
    }
    m_create = reinterpret_cast<CreateFn>(dlsym(m_handle, "CreatePlugin"));
    m_release = reinterpret_cast<ReleaseFn>(dlsym(m_handle, "ReleasePlugin"));
    if (m_create == nullptr || m_release == nullptr) m_error = "no CreatePlugin or ReleasePlugin in " + path;
  }
  ~LoadedModule() {
    Release();
    Close();
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Empty when the module loaded with both entry points; else why not.
  const std::string& Error() const { return m_error; }
  // The module's plugin object, made by its CreatePlugin on the first call; null when it did not load.
  IBasePlugin* Plugin() {
    if (m_plugin == nullptr && m_error.empty()) m_plugin = m_create();
    return m_plugin;
  }
  void Release() {
    if (m_plugin != nullptr) m_release();
    m_plugin = nullptr;
  }
  // dlclose's answer: 0 when the module is closed.
  int Close() {
    if (m_handle == nullptr) return 0;
    const int closed = dlclose(m_handle);
    m_handle = nullptr;
    return closed;
  }

 private:
  using CreateFn = IBasePlugin* (*)();
  using ReleaseFn = void (*)();
  void* m_handle;
  CreateFn m_create = nullptr;
  ReleaseFn m_release = nullptr;
  IBasePlugin* m_plugin = nullptr;
  std::string m_error;
};

}  // namespace netconnect::test
