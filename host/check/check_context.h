#pragma once
// What a check function works with inside its child: the role, the library loaded as
// the container loads it, its interfaces, and events made to flow.

#include <netconnect/contracts/siblings.h>

#include <memory>
#include <string>

#include "host/check/check_case.h"
#include "host/check/check_roles.h"
#include "host/check/forked_run.h"
#include "platform/container/plugin_container.h"
#include "platform/container/plugin_library.h"

namespace netconnect::host::check {

class EventSource;

// One sibling library loaded as the host's container does: dlopen, CreatePlugin and
// ReleasePlugin by name, the class id checked, the container handed over, Init.
struct LoadedSibling {
  const RoleInfo* role = nullptr;
  std::unique_ptr<netconnect::platform::PluginLibrary> library;
  IBasePlugin* plugin = nullptr;
};

class CheckContext {
 public:
  CheckContext(const RoleInfo& role, std::string path, std::string siblingDir, ChildChannel& channel);
  ~CheckContext();

  const RoleInfo& Role() const { return m_role; }
  ChildChannel& Channel() { return m_channel; }
  void Step(const std::string& text) { m_channel.Step(text); }
  void Note(const std::string& text) { m_channel.Note(text); }

  // The library under check, loaded on first use; throws CheckFailed when it cannot be.
  LoadedSibling& Sibling();
  // The role's first interface, found through the plugin's QueryInterface.
  IBaseInterface& Interface(int interfaceId);
  INetConnectBase& Backend();
  // Makes the back-end under check report events until the context ends; a back-end
  // that reports only on its own is left to it.
  EventSource& Events();
  // A second back-end (a simulated one of another role), reporting events on its own thread.
  INetConnectBase& SecondBackend();
  EventSource& SecondEvents();

 private:
  LoadedSibling Load(const RoleInfo& role, const std::string& path);
  const RoleInfo& m_role;
  std::string m_path;
  std::string m_siblingDir;
  ChildChannel& m_channel;
  netconnect::platform::PluginContainer m_container;
  std::unique_ptr<LoadedSibling> m_sibling;
  std::unique_ptr<LoadedSibling> m_second;
  std::unique_ptr<EventSource> m_events;
  std::unique_ptr<EventSource> m_secondEvents;
};

}  // namespace netconnect::host::check
