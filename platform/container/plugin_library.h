#pragma once
// A plugin shared library opened as the host opens one: dlopen, then CreatePlugin
// and ReleasePlugin found by their plain names.
//
// Contract: Open never throws and never crashes on a bad file; on failure it answers
// why, naming the file. The library stays loaded while the object lives; the
// destructor calls ReleasePlugin (if a plugin was created) before dlclose.

#include <netconnect/util/result.h>

#include <memory>
#include <string>

class IBasePlugin;

namespace netconnect::platform {

class PluginLibrary {
 public:
  static Result<std::unique_ptr<PluginLibrary>, std::string> Open(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Calls the library's CreatePlugin; null when it answers null.
  IBasePlugin* CreatePlugin();
  // Calls the library's ReleasePlugin; the plugin pointer is invalid afterwards.
  void ReleasePlugin();
  const std::string& Path() const { return m_path; }
  // Whether both opened the same loaded library (dlopen hands out one handle per
  // file): such plugins share their globals, so one must not be released for the other.
  bool SameLibrary(const PluginLibrary& other) const { return m_handle == other.m_handle; }
  // Looks up any other exported name; null when absent.
  void* Symbol(const char* name) const;

 private:
  using CreateFn = IBasePlugin* (*)();
  using ReleaseFn = void (*)();
  PluginLibrary(std::string path, void* handle, CreateFn create, ReleaseFn release);

  std::string m_path;
  void* m_handle;
  CreateFn m_create;
  ReleaseFn m_release;
  bool m_created = false;
};

}  // namespace netconnect::platform
