#pragma once
// One run of the plugin inside our host: the siblings loaded, the plugin library
// loaded with dlopen, and the host's lifecycle (create, container, init, query
// service ... destroy, release) driven in the host's order.

#include <map>
#include <memory>
#include <string>

#include "host/session/sibling_set.h"
#include "platform/container/plugin_library.h"

class INetConnectService;

namespace netconnect::host {

struct SessionOptions {
  std::string pluginPath;  // the NetConnectPlugin library
  std::string siblingDir;  // where the simulated siblings' libraries are
  // Sibling role -> a plugin library of the user's to load in place of the simulated one.
  std::map<std::string, std::string> backends;
  // --real: the real back-ends of siblingDir for the other roles, and nothing where none works.
  bool real = false;
  // --with-simulated: with --real, the simulated sibling where no real back-end works.
  bool withSimulated = false;
  // Receives a line for every call between the plugin and a sibling (--trace); empty: none.
  netconnect::platform::TraceFn trace = {};
};

class HostSession {
 public:
  // Loads every library and runs create, container, init and the service query.
  // On failure returns null with a message in `error`; nothing stays loaded.
  static std::unique_ptr<HostSession> Start(const SessionOptions& options, std::string& error);
  // Loads the plugin library and creates the plugin, with no sibling, container or Init:
  // enough to ask what it says of itself (--version). Container() and Backends() are not
  // for such a session; Service() is null.
  static std::unique_ptr<HostSession> OpenPlugin(const SessionOptions& options, std::string& error);
  // Stops the plugin if Stop was not called, then unloads everything.
  ~HostSession();

  IBasePlugin* Plugin() const { return m_plugin; }
  INetConnectService* Service() const { return m_service; }
  netconnect::platform::PluginContainer& Container() { return m_siblings->Container(); }
  const std::string& LibraryPath() const { return m_pluginLib->Path(); }
  // The options the session was started with.
  const SessionOptions& Options() const { return m_options; }
  // What each sibling says of itself, and the roles nothing serves.
  const BackendDirectory& Backends() const { return m_siblings->Backends(); }
  // OnDestroy, then ReleasePlugin; the service and plugin pointers become null.
  void Stop();

 private:
  explicit HostSession(SessionOptions options) : m_options(std::move(options)) {}
  // Opens the plugin library and creates the plugin of the right class; false with `error`.
  bool CreatePlugin(std::string& error);
  SessionOptions m_options;
  std::unique_ptr<SiblingSet> m_siblings;
  std::unique_ptr<netconnect::platform::PluginLibrary> m_pluginLib;
  IBasePlugin* m_plugin = nullptr;
  INetConnectService* m_service = nullptr;
  bool m_initialised = false;
};

// Default locations, next to the running executable (bin/ and lib/ of one build or
// install, the siblings in lib/netconnect/); NETCONNECT_PLUGIN and NETCONNECT_LIB_DIR
// (the library folder) override them.
std::string DefaultPluginPath();
std::string DefaultSiblingDir();

}  // namespace netconnect::host
