#include "platform/container/plugin_library.h"

#include <dlfcn.h>

#include <utility>

namespace ncplatform {

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string& error) {
  dlerror();
  // RTLD_LOCAL: every plugin exports the same entry-point names.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  auto create = reinterpret_cast<CreateFn>(dlsym(handle, "CreatePlugin"));
  auto release = reinterpret_cast<ReleaseFn>(dlsym(handle, "ReleasePlugin"));
  if (create == nullptr || release == nullptr) {
    error = path + " is not a plugin: it lacks " +
            std::string(create == nullptr ? "CreatePlugin" : "ReleasePlugin");
    dlclose(handle);
    return nullptr;
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(path, handle, create, release));
}

PluginLibrary::PluginLibrary(std::string path, void* handle, CreateFn create, ReleaseFn release)
    : m_path(std::move(path)), m_handle(handle), m_create(create), m_release(release) {}

PluginLibrary::~PluginLibrary() {
  ReleasePlugin();
  dlclose(m_handle);
}

IBasePlugin* PluginLibrary::CreatePlugin() {
  m_created = true;
  return m_create();
}

void PluginLibrary::ReleasePlugin() {
  if (!m_created) return;
  m_created = false;
  m_release();
}

void* PluginLibrary::Symbol(const char* name) const { return dlsym(m_handle, name); }

}  // namespace ncplatform
