/*
 * Turns the host's Wi-Fi calls into NetworkManager requests, and changes in the cached objects
 * into sink events. A call goes through Answering, which starts the bus client on first use and
 * checks that the manager is present. It then decides from the cache with the functions of
 * wlan_view.h, and whatever must change is queued through Request. In the other direction, replies
 * and OnChange report to m_sinks. Both directions write m_lastError, so a refusal can replace the
 * 0 that a successful call left there.
 */
#include "backends/wlan_nm/wlan_backend.h"

#include <netconnect/utf16_string.h>

#include <string_view>

#include "backends/wlan_nm/wlan_events.h"
#include "backends/wlan_nm/wlan_facts.h"

namespace netconnect::backends {

namespace {

constexpr std::size_t kMaxNameUnits = 256;
constexpr auto kFirstLook = std::chrono::seconds(3);
constexpr auto kWritten = std::chrono::seconds(5);

// A saved connection offers its settings through the GetSettings method and not as a property. The
// watch names that method, the key under which wlan_view.cpp finds the result, and the signal that
// tells of new settings.
dbus::Watch NmWatch() {
  return {
      nm::kService, "/org/freedesktop", {{nm::kSettingsConnection, "GetSettings", nm::kSettingsProperty, "Updated"}}};
}

int ErrorOfPresence(dbus::Presence presence) {
  return presence == dbus::Presence::Refused ? kWlanNotAuthorised : kWlanNoManager;
}

// Matches on parts of the D-Bus error name, since the bus and NetworkManager use different
// prefixes for like failures: org.freedesktop.DBus.Error.AccessDenied gives kWlanNotAuthorised
// through its last part. The first matching line wins.
int ErrorOfReply(const std::string& name) {
  const auto has = [&](std::string_view part) { return name.find(part) != std::string::npos; };
  if (has("PermissionDenied") || has("AccessDenied") || has("NotAuthorized")) return kWlanNotAuthorised;
  if (has("UnknownConnection")) return kWlanNoSuchConnection;
  if (has("NoSecrets")) return kWlanSecretNeeded;
  if (has("UnknownDevice") || has("ConnectionNotAvailable") || has("NotAllowed")) return kWlanDeviceUnavailable;
  if (has("ServiceUnknown") || has("NameHasNoOwner") || has("NoReply") || has("Disconnected")) return kWlanNoManager;
  return kWlanFailed;
}

// The name in a Connect block or a Disconnect argument: empty when there is none.
std::string NameOf(const unsigned short* units) {
  if (units == nullptr) return {};
  // Ends at n = 257 when units 0 to 256 hold no NUL, so a name of exactly 256 units is accepted
  // and a longer one is told apart from it.
  std::size_t n = 0;
  while (n <= kMaxNameUnits && units[n] != 0) ++n;
  if (n == 0 || n > kMaxNameUnits) return {};
  return netconnect::ToUtf8(netconnect::Utf16View(units, n));
}

// a{sa{sv}} of a new open Wi-Fi connection to `ssid`, then its device and access point.
int AppendNewConnection(sd_bus_message* m, const ConnectPlan& plan, const std::string& id) {
  // Each step runs only while r is not negative, so the first sd-bus error is the one returned.
  int r = sd_bus_message_open_container(m, 'a', "{sa{sv}}");
  if (r >= 0)
    r = sd_bus_message_append(m, "{sa{sv}}", "connection", 2, "type", "s", nm::kWifiType, "id", "s", id.c_str());
  // Built container by container because the SSID is raw bytes whose length is known only at run
  // time, which append_array takes as they are.
  if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sa{sv}");
  if (r >= 0) r = sd_bus_message_append_basic(m, 's', nm::kWifiType);
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(m, "{sv}", "mode", "s", "infrastructure");
  if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append_basic(m, 's', "ssid");
  if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
  if (r >= 0) r = sd_bus_message_append_array(m, 'y', plan.ssid.data(), plan.ssid.size());
  // Closes, from the inside out, the variant, the ssid entry, its a{sv}, the Wi-Fi entry and the
  // outer array. Another nesting level above needs another close here.
  for (int i = 0; i < 5 && r >= 0; ++i) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_append(m, "oo", plan.device.c_str(), plan.accessPoint.c_str());
  return r;
}

}  // namespace

WlanBackend::~WlanBackend() {
  std::unique_ptr<dbus::BusClient> client;
  {
    // Moved out under the lock but destroyed outside it: a sink running on the bus thread may be
    // waiting for this mutex in Client(), and joining that thread with the mutex held would
    // deadlock.
    std::lock_guard lock(m_clientMutex);
    client = std::move(m_client);
  }
  // Joined here, before the sinks and the snapshot it uses go.
  client.reset();
}

dbus::BusClient& WlanBackend::Client() {
  dbus::BusClient* client = nullptr;
  {
    // Creation is under the lock so that two first callers share one client; the wait below is
    // outside it, so they wait side by side and not in turn.
    std::lock_guard lock(m_clientMutex);
    if (!m_client)
      m_client = std::make_unique<dbus::BusClient>(
          NmWatch(), [this](const dbus::Change& c, const dbus::ObjectCache& cache) { OnChange(c, cache); });
    client = m_client.get();
  }
  client->WaitUntilSettled(kFirstLook);
  return *client;
}

dbus::BusClient* WlanBackend::Answering() {
  dbus::BusClient& client = Client();
  const dbus::Presence presence = client.CurrentPresence();
  // m_lastError is left alone on this path, so a true answer from IsReady does not clear an
  // earlier error.
  if (presence == dbus::Presence::Present) return &client;
  m_lastError = ErrorOfPresence(presence);
  return nullptr;
}

bool WlanBackend::Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE /*type*/) {
  try {
    const std::string name = NameOf(static_cast<const unsigned short*>(param));
    if (name.empty()) {
      m_lastError = kWlanBadParameter;
      return false;
    }
    dbus::BusClient* client = Answering();
    if (client == nullptr) return false;
    const ConnectPlan plan = client->Cache().Read([&](const dbus::Objects& o) { return PlanConnect(o, name); });
    // Settled without asking NetworkManager: a secured network with no saved connection, for one,
    // ends here with kWlanSecretNeeded and nothing is queued.
    if (plan.kind == ConnectPlan::Kind::Refused) {
      m_lastError = plan.error;
      return false;
    }
    // Reset before asking: a refusal may come back before this call returns.
    m_lastError = kWlanOk;
    if (plan.kind == ConnectPlan::Kind::Activate) {
      Request(
          *client, "ActivateConnection",
          [plan](sd_bus_message* m) {
            // The last argument is the specific object; "/" means none, which leaves the choice of
            // access point to NetworkManager.
            return sd_bus_message_append(m, "ooo", plan.connection.c_str(), plan.device.c_str(), "/");
          },
          "connect " + name);
    } else {
      Request(
          *client, "AddAndActivateConnection",
          [plan, name](sd_bus_message* m) { return AppendNewConnection(m, plan, name); }, "connect " + name);
    }
    return true;
  } catch (...) {
    m_lastError = kWlanFailed;
    return false;
  }
}

bool WlanBackend::Disconnect(const unsigned short* name) {
  try {
    const std::string text = NameOf(name);
    if (text.empty()) {
      m_lastError = kWlanBadParameter;
      return false;
    }
    dbus::BusClient* client = Answering();
    if (client == nullptr) return false;
    // Several active connections can answer to one name, for instance on two devices; all of them
    // are deactivated.
    const auto paths = client->Cache().Read([&](const dbus::Objects& o) { return ActiveConnectionsNamed(o, text); });
    if (paths.empty()) {
      m_lastError = kWlanNoSuchConnection;
      return false;
    }
    m_lastError = kWlanOk;
    Deactivate(*client, paths, "disconnect " + text);
    return true;
  } catch (...) {
    m_lastError = kWlanFailed;
    return false;
  }
}

void WlanBackend::CancelConnect() {
  try {
    dbus::BusClient* client = Answering();
    if (client == nullptr) return;
    m_lastError = kWlanOk;
    // Unlike in Disconnect, an empty list is no error: nothing is queued and the code stays 0.
    Deactivate(*client, client->Cache().Read([](const dbus::Objects& o) { return ActivatingConnections(o); }),
               "cancel");
  } catch (...) {
    m_lastError = kWlanFailed;
  }
}

void WlanBackend::Deactivate(dbus::BusClient& client, const std::vector<std::string>& paths, const std::string& what) {
  // Each path gets its own request and its own failure message; m_lastError keeps the refusal that
  // arrived last.
  for (const auto& path : paths) {
    Request(
        client, "DeactivateConnection",
        [path](sd_bus_message* m) { return sd_bus_message_append(m, "o", path.c_str()); }, what);
  }
}

void WlanBackend::Request(dbus::BusClient& client, const char* member, std::function<int(sd_bus_message*)> append,
                          const std::string& what) {
  // Written before the answer, so a command that connects and exits still reaches NetworkManager.
  client.QueueWritten({nm::kManagerPath,
                       nm::kManager,
                       member,
                       std::move(append),
                       [this, what](const dbus::Reply& reply) {
                         // Success is not told here: the state change it causes reaches the sinks
                         // through OnChange.
                         if (reply.Ok()) return;
                         const int error = ErrorOfReply(reply.errorName);
                         // Stored before the message goes out, so a sink that calls GetLastError
                         // on receiving it finds the matching code. The text below is added to a
                         // string and must not be null: each code ErrorOfReply can return needs an
                         // entry in WlanErrorText.
                         m_lastError = error;
                         ReportMessage(m_sinks,
                                       what + " failed: " + WlanErrorText(error) + " (" + reply.errorName + ")");
                       },
                       {}},
                      kWritten);
}

template <typename Set, typename Make>
Set* WlanBackend::FromSnapshot(Make make) {
  try {
    dbus::BusClient* client = Answering();
    if (client == nullptr) return nullptr;
    const WlanSnapshot snapshot = client->Cache().Read([](const dbus::Objects& o) { return SnapshotOf(o); });
    // Reset before `make` runs, so that an exception thrown while building the set still ends as
    // kWlanFailed.
    m_lastError = kWlanOk;
    return make(snapshot);
  } catch (...) {
    m_lastError = kWlanFailed;
    return nullptr;
  }
}

INetConnectStatus* WlanBackend::GetConnectStatus() {
  return FromSnapshot<INetConnectStatus>([](const WlanSnapshot& s) { return new StatusSet(s.status); });
}

INetConnectDeviceList* WlanBackend::GetDeviceList() {
  return FromSnapshot<INetConnectDeviceList>([](const WlanSnapshot& s) { return new DeviceSet(s.devices); });
}

bool WlanBackend::IsReady() {
  try {
    return Answering() != nullptr;
  } catch (...) {
    return false;
  }
}

void WlanBackend::RegisterNetConnectEvent(INetConnectEvent* sink) {
  try {
    // Starts the bus client even if the host only listens; otherwise no thread would be there to
    // call the sink.
    if (m_sinks.Register(sink)) Client();
  } catch (...) {
    // No bus client could be made for the events: NetworkManager cannot be asked.
    m_lastError = kWlanNoManager;
  }
}

void WlanBackend::UnRegisterNetConnectEvent(INetConnectEvent* sink) {
  try {
    // The bus client keeps running even after the last sink has gone.
    m_sinks.Unregister(sink);
  } catch (...) {
    m_lastError = kWlanFailed;
  }
}

void WlanBackend::OnChange(const dbus::Change& change, const dbus::ObjectCache& cache) {
  using Kind = dbus::Change::Kind;
  // Most kinds only mark the copy as dirty, and the comparison waits for Idle, so a burst costs
  // one snapshot and tells its net result: a signal going 40, 60, 40 between two Idles tells
  // nothing.
  switch (change.kind) {
    case Kind::Synced:
      if (change.initial) {
        // The first look is where events start from, not a change to tell.
        m_reported = cache.Read([](const dbus::Objects& o) { return SnapshotOf(o); });
        m_dirty = false;
        return;
      }
      if (m_lost) ReportMessage(m_sinks, "NetworkManager is back on the system bus");
      m_lost = false;
      m_dirty = true;
      return;
    case Kind::Lost:
      // What was last told stays: the resync tells only what differs from it.
      if (!m_lost) ReportMessage(m_sinks, "NetworkManager left the system bus");
      m_lost = true;
      return;
    case Kind::Idle:
      break;
    default:
      m_dirty = true;
      return;
  }
  // Nothing is compared while the manager is away, so its devices are not told as unavailable just
  // because it left. The resync sets m_dirty, and the next Idle compares with what was last told.
  if (!m_dirty || m_lost) return;
  m_dirty = false;
  WlanSnapshot now = cache.Read([](const dbus::Objects& o) { return SnapshotOf(o); });
  const std::vector<WlanEvent> events = EventsBetween(m_reported, now);
  // The events hold copies of their rows, so the old snapshot can be replaced before they are
  // delivered.
  m_reported = std::move(now);
  for (const WlanEvent& event : events) {
    if (event.kind == WlanEvent::Kind::State) {
      ReportState(m_sinks, event.row);
    } else {
      ReportMessage(m_sinks, event.text);
    }
  }
}

}  // namespace netconnect::backends
