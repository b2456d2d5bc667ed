/*
 * Decides whether NetworkManager manages a link and, if so, queues the up or down call to it over
 * D-Bus. Request looks the link up in the client's cached objects; when no managed device matches
 * it returns false, and the caller can set the link through rtnetlink. The bus client is made on
 * the first request and kept until destruction.
 */
#include "backends/ndis/nm_link_control.h"

#include <optional>

#include "backends/dbus/object_cache.h"

namespace netconnect::backends {

namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kManager = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
constexpr std::uint64_t kNmDeviceUnmanaged = 10;
constexpr auto kFirstLook = std::chrono::seconds(3);
constexpr auto kWritten = std::chrono::seconds(5);

// The object of the device NetworkManager manages under the name `link`, if any.
std::optional<std::string> ManagedDevice(const dbus::Objects& objects, const std::string& link) {
  for (const auto& [path, interfaces] : objects) {
    if (interfaces.count(kDevice) == 0) continue;
    const dbus::Value* name = dbus::FindProperty(objects, path, kDevice, "Interface");
    const dbus::Value* managed = dbus::FindProperty(objects, path, kDevice, "Managed");
    const dbus::Value* state = dbus::FindProperty(objects, path, kDevice, "State");
    if (name == nullptr || name->String() != link) continue;
    if (managed == nullptr || managed->Bool() != true) continue;
    // A missing or non-numeric state counts as 0, so it is passed over like the unmanaged state
    // 10; 11 and up qualify.
    if (state == nullptr || state->Unsigned().value_or(0) <= kNmDeviceUnmanaged) continue;
    return path;
  }
  return std::nullopt;
}

}  // namespace

NmLinkControl::~NmLinkControl() {
  std::unique_ptr<dbus::BusClient> client;
  {
    std::lock_guard lock(m_mutex);
    // Moved to a local that outlives the lock, so the client is destroyed with the mutex free.
    client = std::move(m_client);
  }
}

dbus::BusClient& NmLinkControl::Client() {
  dbus::BusClient* client = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (!m_client) m_client = std::make_unique<dbus::BusClient>(dbus::Watch{kService, "/org/freedesktop", {}}, nullptr);
    client = m_client.get();
  }
  // Waits outside the lock, so other callers are not held up at the mutex. The outcome is not
  // checked: the lookup then uses whatever the cache holds.
  client->WaitUntilSettled(kFirstLook);
  return *client;
}

bool NmLinkControl::Request(const std::string& link, AdminState state) {
  dbus::BusClient& client = Client();
  const auto device = client.Cache().Read([&](const dbus::Objects& o) { return ManagedDevice(o, link); });
  if (!device) return false;
  // Runs after Request has returned, so it keeps its own copy of the link name.
  const auto refused = [this, link](const dbus::Reply& reply) {
    if (!reply.Ok() && m_tell)
      m_tell(link + ": NetworkManager refused: " + reply.errorName + ": " + reply.errorMessage);
  };
  if (state == AdminState::Up) {
    // No connection named: NetworkManager activates the best one it has for the device.
    client.QueueWritten(
        {kManagerPath,
         kManager,
         "ActivateConnection",
         [path = *device](sd_bus_message* m) { return sd_bus_message_append(m, "ooo", "/", path.c_str(), "/"); },
         refused,
         {}},
        kWritten);
  } else {
    client.QueueWritten({*device, kDevice, "Disconnect", {}, refused, {}}, kWritten);
  }
  // True means the call was handed over, not that the link has changed; a refusal comes later
  // through `refused`.
  return true;
}

}  // namespace netconnect::backends
