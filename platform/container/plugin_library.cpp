#include "platform/container/plugin_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace netconnect::platform {

namespace {

// Whether the file starts as an ELF object does; tells "not a library" from "a library that fails".
bool LooksLikeElf(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  static constexpr char kElfMagic[] = {'\x7f', 'E', 'L', 'F'};
  char magic[sizeof kElfMagic] = {};
  const bool elf =
      std::fread(magic, 1, sizeof magic, file) == sizeof magic && std::memcmp(magic, kElfMagic, sizeof magic) == 0;
  std::fclose(file);
  return elf;
}

// A path with a slash is opened as it stands; dlopen would search the library path for a bare name.
bool HasSlash(const std::string& path) { return path.find('/') != std::string::npos; }

}  // namespace

Result<std::unique_ptr<PluginLibrary>, std::string> PluginLibrary::Open(const std::string& path) {
  struct stat info {};
  if (HasSlash(path) && stat(path.c_str(), &info) != 0) {
    return Fail("cannot load " + path + ": no such file");
  }
  if (HasSlash(path) && S_ISDIR(info.st_mode)) {
    return Fail("cannot load " + path + ": it is a folder, not a shared library");
  }
  dlerror();
  // RTLD_LOCAL: every plugin exports the same entry-point names.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    const std::string reason = why ? why : "unknown error";
    if (HasSlash(path) && !LooksLikeElf(path)) {
      return Fail("cannot load " + path + ": it is not a shared library (" + reason + ")");
    }
    return Fail("cannot load " + path + ": " + reason);
  }
  auto create = reinterpret_cast<CreateFn>(dlsym(handle, "CreatePlugin"));
  auto release = reinterpret_cast<ReleaseFn>(dlsym(handle, "ReleasePlugin"));
  if (create == nullptr || release == nullptr) {
    const char* missing = create == nullptr && release == nullptr ? "CreatePlugin and ReleasePlugin"
                          : create == nullptr                     ? "CreatePlugin"
                                                                  : "ReleasePlugin";
    dlclose(handle);
    return Fail(path + " is not a plugin: it does not export " + std::string(missing) + " (extern \"C\")");
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(path, handle, create, release));
}

PluginLibrary::PluginLibrary(std::string path, void* handle, CreateFn create, ReleaseFn release)
    : m_path(std::move(path)), m_handle(handle), m_create(create), m_release(release) {}

PluginLibrary::~PluginLibrary() {
  try {
    ReleasePlugin();
  } catch (...) {
    // A plugin that throws from ReleasePlugin is still unloaded.
  }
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

}  // namespace netconnect::platform
