#pragma once
// The sibling plugins of one run, loaded with dlopen, created, handed the container
// and registered in it under their class ids: the simulated ones from a folder, or
// a real library per role. Released and unloaded in reverse order.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/session/backend_choice.h"
#include "host/session/backend_directory.h"
#include "host/session/sibling_roles.h"
#include "platform/container/plugin_container.h"
#include "platform/container/plugin_library.h"
#include "platform/tracing/tracing_plugin.h"

namespace netconnect::host {

class SiblingSet {
 public:
  // Each role of SiblingRoles() and the class id it must answer, in that order.
  static const std::vector<std::pair<std::string, std::string>>& Roles();

  // Loads every role: the library in `overrides` for that role, or the simulated one
  // in `simDir`. On failure returns null with a message in `error`; nothing stays loaded.
  // With `trace`, the container holds a tracing proxy of each sibling, which reports
  // every call between the plugin and that sibling through `trace`.
  static std::unique_ptr<SiblingSet> Load(const std::string& simDir,
                                          const std::map<std::string, std::string>& overrides, std::string& error,
                                          const netconnect::platform::TraceFn& trace = {});
  // Loads the libraries `choice` names and leaves its absent roles out of the container.
  static std::unique_ptr<SiblingSet> Load(const BackendChoice& choice, std::string& error,
                                          const netconnect::platform::TraceFn& trace = {});
  ~SiblingSet();
  SiblingSet(const SiblingSet&) = delete;
  SiblingSet& operator=(const SiblingSet&) = delete;

  netconnect::platform::PluginContainer& Container() { return m_container; }
  // What each loaded sibling says of itself, and the roles nothing serves.
  const BackendDirectory& Backends() const { return m_backends; }
  // The role whose sibling was loaded from the same library as `library`; empty when none.
  std::string RoleLoadedFrom(const netconnect::platform::PluginLibrary& library) const;

 private:
  SiblingSet() = default;
  struct Sibling {
    std::string role;
    std::unique_ptr<netconnect::platform::PluginLibrary> library;
    IBasePlugin* plugin = nullptr;
    bool initialised = false;
    std::unique_ptr<netconnect::platform::TracingPlugin> tracing;  // what the container holds, with --trace
  };
  // Loads, creates, checks and initialises one sibling; on failure nothing of it stays loaded.
  // Reads the sibling's table into the directory; false with `error` when it is malformed.
  bool Describe(const netconnect::platform::PluginLibrary& library, const std::string& role, const std::string& path,
                IBasePlugin* plugin, std::string& error);
  bool LoadOne(const std::string& role, const std::string& classId, const std::string& path,
               const netconnect::platform::TraceFn& trace, std::string& error);
  std::vector<Sibling> m_siblings;
  BackendDirectory m_backends;
  netconnect::platform::PluginContainer m_container;
};

}  // namespace netconnect::host
