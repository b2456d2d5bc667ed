/*
 * Gives a check lazy access to the library under check. The first request loads it through Load,
 * and later ones reuse the cached LoadedSibling, so a check that never asks for a back-end never
 * loads one. Interfaces are queried from the loaded plugin, and event sources are built on those
 * interfaces. Both siblings share one plugin container. Failures surface as CheckFailed, and a
 * Step goes out before each call into the library, so a hang or crash can be tied to the call that
 * was running.
 */
#include "host/check/check_context.h"

#include <utility>

#include "host/check/event_source.h"
#include "host/session/sibling_set.h"

namespace netconnect::host::check {

CheckContext::CheckContext(const RoleInfo& role, std::string path, std::string siblingDir, ChildChannel& channel)
    : m_role(role), m_path(std::move(path)), m_siblingDir(std::move(siblingDir)), m_channel(channel) {}

// Event threads stop before the libraries they report through are unloaded.
CheckContext::~CheckContext() {
  // Destroying an EventSource stops and joins its thread, so no report is still running inside a
  // back-end when m_sibling and m_second are destroyed afterwards.
  m_events.reset();
  m_secondEvents.reset();
}

// Any step that fails throws, so a caller gets either a fully initialised sibling or nothing. The
// plugin receives the container before Init, and enters it only once Init has answered true.
LoadedSibling CheckContext::Load(const RoleInfo& role, const std::string& path) {
  LoadedSibling loaded;
  loaded.role = &role;
  Step("loading " + path);
  auto opened = netconnect::platform::PluginLibrary::Open(path);
  if (!opened) throw CheckFailed(opened.Error());
  loaded.library = std::move(*opened);
  Step("calling CreatePlugin");
  loaded.plugin = loaded.library->CreatePlugin();
  if (loaded.plugin == nullptr) throw CheckFailed("CreatePlugin answered null");
  Step("calling GetCLSID");
  const char* classId = loaded.plugin->GetCLSID();
  // Null is tested first because comparing a std::string with a null pointer is undefined.
  if (classId == nullptr || role.classId != classId) {
    throw CheckFailed("GetCLSID answers " + (classId ? "\"" + std::string(classId) + "\"" : std::string("null")) +
                      ", but the " + role.name + " role needs \"" + role.classId + "\"");
  }
  Step("calling SetPluginContainer");
  loaded.plugin->SetPluginContainer(&m_container);
  Step("calling Init");
  if (!loaded.plugin->Init()) throw CheckFailed("Init answered false");
  m_container.Add(role.classId, loaded.plugin);
  return loaded;
}

LoadedSibling& CheckContext::Sibling() {
  if (!m_sibling) m_sibling = std::make_unique<LoadedSibling>(Load(m_role, m_path));
  return *m_sibling;
}

// A true answer that leaves the pointer null counts as not found, so the returned reference is
// always bound to a real pointer.
IBaseInterface& CheckContext::Interface(int interfaceId) {
  IBasePlugin* plugin = Sibling().plugin;
  IBaseInterface* out = nullptr;
  Step("calling QueryInterface(" + std::to_string(interfaceId) + ")");
  if (!plugin->QueryInterface(interfaceId, &out) || out == nullptr) {
    throw CheckFailed("QueryInterface(" + std::to_string(interfaceId) + ") finds nothing");
  }
  return *out;
}

// The cast is unchecked: call this only for a role whose first interface id stands for
// INetConnectBase, as checks of kind RoleKind::Backend do.
INetConnectBase& CheckContext::Backend() {
  return static_cast<INetConnectBase&>(Interface(m_role.interfaceIds.front()));
}

EventSource& CheckContext::Events() {
  if (!m_events) m_events = std::make_unique<EventSource>(m_role.name, m_role.connectType, Backend());
  return *m_events;
}

// The library is loaded once, but the interface is queried on every call. The role table must hold
// both partner names.
INetConnectBase& CheckContext::SecondBackend() {
  if (!m_second) {
    // dial-up's partner is WLAN; every other back-end's is dial-up.
    const RoleInfo& partner = *FindRole(m_role.name == "dialup" ? "wlan" : "dialup");
    m_second = std::make_unique<LoadedSibling>(Load(partner, SimulatedSiblingPath(m_siblingDir, partner.name)));
  }
  IBaseInterface* out = nullptr;
  const int id = m_second->role->interfaceIds.front();
  if (!m_second->plugin->QueryInterface(id, &out) || out == nullptr) {
    throw CheckFailed("the simulated " + m_second->role->name + " back-end hands out no interface");
  }
  return static_cast<INetConnectBase&>(*out);
}

EventSource& CheckContext::SecondEvents() {
  if (!m_secondEvents) {
    // Must come before the next line: this call fills m_second, whose role is read there.
    INetConnectBase& second = SecondBackend();
    m_secondEvents = std::make_unique<EventSource>(m_second->role->name, m_second->role->connectType, second);
  }
  return *m_secondEvents;
}

}  // namespace netconnect::host::check
