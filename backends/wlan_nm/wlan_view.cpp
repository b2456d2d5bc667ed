/*
 * Reads the cached NetworkManager objects and derives from them what the back-end shows and which
 * request it makes. WifiOf first gathers devices, saved connections, active connections and
 * visible access points into one WifiObjects, and the public functions work on that. It is rebuilt
 * on each call, so nothing is carried over between calls. The names SnapshotOf puts in its rows
 * are the ones PlanConnect and ActiveConnectionsNamed accept, so a change to how a connection or
 * network is named must be made in all three.
 */
#include "backends/wlan_nm/wlan_view.h"

#include <netconnect/netconnect_types.h>

#include <algorithm>
#include <optional>

#include "backends/dbus/object_cache.h"
#include "backends/wlan_nm/ssid_text.h"
#include "backends/wlan_nm/wlan_facts.h"

namespace netconnect::backends {

namespace {

using dbus::Objects;
using dbus::Value;

constexpr int kWlanType = NETCONNECT_DATA::CONNECT_TYPE_WLAN;
constexpr std::uint64_t kNmDeviceTypeWifi = 2;
constexpr std::uint64_t kNmDeviceDisconnected = 30;
constexpr std::uint64_t kApFlagPrivacy = 0x1;

const Value* Property(const Objects& objects, const std::string& path, const char* interface, const char* name) {
  return dbus::FindProperty(objects, path, interface, name);
}

// These four let a missing property, or one of another type, read as "", 0, "/" or an empty list,
// so callers need no checks. "/" is also what NetworkManager gives for no object.
std::string Text(const Value* value) { return value ? value->String().value_or("") : ""; }
std::uint64_t Number(const Value* value) { return value ? value->Unsigned().value_or(0) : 0; }
std::string PathOf(const Value* value) { return value ? value->Path().value_or("/") : "/"; }
std::vector<std::string> PathsOf(const Value* value) { return value ? value->Paths() : std::vector<std::string>{}; }

struct Device {
  std::string path, name, mac;
  // The raw NMDeviceState; 0, also left by a missing property, counts as unavailable.
  std::uint64_t state = 0;
  // `available` holds the paths of the saved connections this device could activate now.
  std::vector<std::string> accessPoints, available;
  std::string activeAccessPoint;
};

struct AccessPoint {
  // `device` is the path of the first Wi-Fi device that lists this access point.
  std::string path, device;
  std::vector<std::uint8_t> ssid;
  std::string text;
  int strength = 0;
  bool secured = false;
};

struct Saved {
  std::string path, id;
  std::vector<std::uint8_t> ssid;
};

struct Active {
  std::string path, id, connection, accessPoint;
  std::vector<std::string> devices;
  std::uint64_t state = 0;
};

// Everything Wi-Fi in the copy, in path order.
struct WifiObjects {
  std::vector<Device> devices;
  std::vector<AccessPoint> accessPoints;
  std::vector<Saved> saved;
  std::vector<Active> active;

  // The pointer reaches into `devices`, so it holds only while this object lives and the vector is
  // not changed.
  const Device* DeviceAt(const std::string& path) const {
    for (const auto& d : devices) {
      if (d.path == path) return &d;
    }
    return nullptr;
  }
  // Maps a path to a position and not to a pointer, because accessPoints may move its elements
  // while WifiOf is still adding to it.
  std::map<std::string, std::size_t, std::less<>> accessPointIndex;

  const AccessPoint* AccessPointAt(const std::string& path) const {
    const auto it = accessPointIndex.find(path);
    return it == accessPointIndex.end() ? nullptr : &accessPoints[it->second];
  }
  int StrongestOf(const std::vector<std::uint8_t>& ssid) const {
    // Stays 0 when no access point in sight carries this SSID.
    int best = 0;
    for (const auto& ap : accessPoints) {
      if (ap.ssid == ssid) best = std::max(best, ap.strength);
    }
    return best;
  }
};

std::optional<Saved> SavedWifi(const std::string& path, const Value* settings) {
  if (settings == nullptr) return std::nullopt;
  const Value* connection = settings->Find("connection");
  const Value* wireless = settings->Find(nm::kWifiType);
  if (connection == nullptr || Text(connection->Find("type")) != nm::kWifiType) return std::nullopt;
  Saved saved{path, Text(connection->Find("id")), {}};
  // A Wi-Fi connection without a readable SSID is still kept; its empty ssid is then left out of
  // name matching.
  if (wireless != nullptr) {
    if (const Value* ssid = wireless->Find("ssid"); ssid != nullptr && ssid->ByteArray() != nullptr) {
      saved.ssid = *ssid->ByteArray();
    }
  }
  // The id falls back to the SSID's text; with neither there is nothing to show or ask for, so the
  // connection is dropped.
  if (saved.id.empty()) saved.id = SsidText(saved.ssid);
  if (saved.id.empty()) return std::nullopt;
  return saved;
}

WifiObjects WifiOf(const Objects& objects) {
  WifiObjects wifi;
  for (const auto& [path, interfaces] : objects) {
    // Either sign is enough: the wireless interface on the object, or the device type.
    if (interfaces.count(nm::kDevice) != 0 &&
        (interfaces.count(nm::kWireless) != 0 ||
         Number(Property(objects, path, nm::kDevice, "DeviceType")) == kNmDeviceTypeWifi)) {
      Device d{path, Text(Property(objects, path, nm::kDevice, "Interface")), {}, 0, {}, {}, {}};
      // Records and events are keyed by interface name, so a device without one cannot be told.
      if (d.name.empty()) continue;
      // The permanent address comes first because HwAddress may be a randomised one; the first
      // non-empty value is kept.
      for (const char* mac : {"PermHwAddress", "HwAddress"}) {
        if (d.mac.empty()) d.mac = Text(Property(objects, path, nm::kWireless, mac));
      }
      if (d.mac.empty()) d.mac = Text(Property(objects, path, nm::kDevice, "HwAddress"));
      d.state = Number(Property(objects, path, nm::kDevice, "State"));
      d.accessPoints = PathsOf(Property(objects, path, nm::kWireless, "AccessPoints"));
      d.available = PathsOf(Property(objects, path, nm::kDevice, "AvailableConnections"));
      d.activeAccessPoint = PathOf(Property(objects, path, nm::kWireless, "ActiveAccessPoint"));
      wifi.devices.push_back(std::move(d));
    }
    if (interfaces.count(nm::kSettingsConnection) != 0) {
      if (auto saved = SavedWifi(path, Property(objects, path, nm::kSettingsConnection, nm::kSettingsProperty))) {
        wifi.saved.push_back(std::move(*saved));
      }
    }
    if (interfaces.count(nm::kActive) != 0 && Text(Property(objects, path, nm::kActive, "Type")) == nm::kWifiType) {
      Active a{path,
               Text(Property(objects, path, nm::kActive, "Id")),
               PathOf(Property(objects, path, nm::kActive, "Connection")),
               PathOf(Property(objects, path, nm::kActive, "SpecificObject")),
               PathsOf(Property(objects, path, nm::kActive, "Devices")),
               Number(Property(objects, path, nm::kActive, "State"))};
      wifi.active.push_back(std::move(a));
    }
  }
  // Access points count as visible when a Wi-Fi device lists them.
  for (const auto& d : wifi.devices) {
    for (const auto& path : d.accessPoints) {
      // Skips a path whose object is not in the copy, and one that an earlier device already
      // listed, so each access point appears once.
      if (objects.count(path) == 0 || wifi.accessPointIndex.count(path) != 0) continue;
      AccessPoint ap{path, d.path, {}, {}, 0, false};
      if (const Value* ssid = Property(objects, path, nm::kAccessPoint, "Ssid"); ssid && ssid->ByteArray()) {
        ap.ssid = *ssid->ByteArray();
      }
      ap.text = SsidText(ap.ssid);
      if (ap.text.empty()) continue;  // a hidden network has no name to show or ask for
      ap.strength =
          static_cast<int>(std::min<std::uint64_t>(Number(Property(objects, path, nm::kAccessPoint, "Strength")), 100));
      // WEP shows only in the privacy flag and leaves the WPA and RSN flags at 0, so all three are
      // checked.
      ap.secured = (Number(Property(objects, path, nm::kAccessPoint, "Flags")) & kApFlagPrivacy) != 0 ||
                   Number(Property(objects, path, nm::kAccessPoint, "WpaFlags")) != 0 ||
                   Number(Property(objects, path, nm::kAccessPoint, "RsnFlags")) != 0;
      // Must come before push_back: the size now is the position the access point is about to
      // take.
      wifi.accessPointIndex[path] = wifi.accessPoints.size();
      wifi.accessPoints.push_back(std::move(ap));
    }
  }
  return wifi;
}

std::string DeviceName(const WifiObjects& wifi, const std::string& path) {
  const Device* d = wifi.DeviceAt(path);
  return d ? d->name : "";
}

// The saved connection an active one runs, or null.
const Saved* SavedOf(const WifiObjects& wifi, const Active& active) {
  for (const auto& s : wifi.saved) {
    if (s.path == active.connection) return &s;
  }
  return nullptr;
}

// Accepts the active connection's own id, the saved connection's id or its SSID text, so a network
// joined by its SSID can be disconnected by that SSID even if the connection has another id.
bool NamesActive(const WifiObjects& wifi, const Active& active, const std::string& name) {
  if (active.id == name) return true;
  const Saved* saved = SavedOf(wifi, active);
  return saved != nullptr && (saved->id == name || (!saved->ssid.empty() && SsidText(saved->ssid) == name));
}

// A device that can take a connection now: managed and available, preferring `preferred`.
const Device* UsableDevice(const WifiObjects& wifi, const std::vector<std::string>& preferred) {
  for (const auto& path : preferred) {
    // State 30 and above includes a device already connected (100) and one whose last attempt
    // failed (120). The fallback below takes the first such device in path order.
    if (const Device* d = wifi.DeviceAt(path); d && d->state >= kNmDeviceDisconnected) return d;
  }
  for (const auto& d : wifi.devices) {
    if (d.state >= kNmDeviceDisconnected) return &d;
  }
  return nullptr;
}

}  // namespace

WlanSnapshot SnapshotOf(const Objects& objects) {
  const WifiObjects wifi = WifiOf(objects);
  WlanSnapshot snapshot;
  for (const auto& d : wifi.devices) {
    snapshot.devices.push_back({d.name, "wlan", d.mac, WlanStateOfDevice(d.state), kWlanType});
  }
  // Names already given a row. Active connections come first, then saved ones, then networks, so a
  // name in more than one group keeps the row that says most about its use.
  std::set<std::string> shown;
  for (const auto& a : wifi.active) {
    const Saved* saved = SavedOf(wifi, a);
    const std::string profile = !a.id.empty() ? a.id : saved ? saved->id : "";
    if (profile.empty() || !shown.insert(profile).second) continue;
    const std::string device = a.devices.empty() ? "" : DeviceName(wifi, a.devices.front());
    const AccessPoint* ap = wifi.AccessPointAt(a.accessPoint);
    // The active connection may name no known access point; the one its first device is using then
    // supplies the signal.
    if (ap == nullptr && !a.devices.empty()) {
      if (const Device* d = wifi.DeviceAt(a.devices.front())) ap = wifi.AccessPointAt(d->activeAccessPoint);
    }
    snapshot.status.push_back(
        {profile, device, WlanStateOfActiveConnection(a.state), kWlanType, ap ? ap->strength : 0});
  }
  std::set<std::vector<std::uint8_t>> savedSsids;
  for (const auto& s : wifi.saved) {
    // Recorded before the duplicate check, so a saved connection hidden behind an active one still
    // keeps its network out of the list below. With "Home-1" active on SSID "home", no separate
    // "home" row appears.
    savedSsids.insert(s.ssid);
    if (!shown.insert(s.id).second) continue;
    std::string device;
    for (const auto& d : wifi.devices) {
      if (device.empty() && std::find(d.available.begin(), d.available.end(), s.path) != d.available.end()) {
        device = d.name;
      }
    }
    // No device can activate it now, so the row names the first Wi-Fi device; it stays empty only
    // when there is none.
    if (device.empty() && !wifi.devices.empty()) device = wifi.devices.front().name;
    snapshot.status.push_back({s.id, device, kWlanDisconnected, kWlanType, wifi.StrongestOf(s.ssid)});
  }
  std::vector<StatusRow> networks;
  std::map<std::string, std::size_t, std::less<>> byText;  // one record per network, its strongest access point
  for (const auto& ap : wifi.accessPoints) {
    // Filled before the check below, so saved and active networks count as visible too and get
    // their appeared and gone messages.
    snapshot.visible.insert(ap.text);
    if (savedSsids.count(ap.ssid) != 0 || shown.count(ap.text) != 0) continue;
    // The value is the index the new row will have. Access points "cafe" at 40 and then 70 give
    // one row, first with 40, then raised to 70 together with the second one's device.
    const auto [it, added] = byText.emplace(ap.text, networks.size());
    if (added) {
      networks.push_back({ap.text, DeviceName(wifi, ap.device), kWlanDisconnected, kWlanType, ap.strength});
    } else if (ap.strength > networks[it->second].signal) {
      networks[it->second].signal = ap.strength;
      networks[it->second].device = DeviceName(wifi, ap.device);
    }
  }
  // Strongest first, equal signals by name; only the networks are sorted, so active and saved rows
  // stay ahead of them.
  std::stable_sort(networks.begin(), networks.end(), [](const StatusRow& a, const StatusRow& b) {
    return a.signal != b.signal ? a.signal > b.signal : a.profile < b.profile;
  });
  snapshot.status.insert(snapshot.status.end(), networks.begin(), networks.end());
  return snapshot;
}

ConnectPlan PlanConnect(const Objects& objects, const std::string& name) {
  const WifiObjects wifi = WifiOf(objects);
  // The early returns below set only the error, so they rely on a fresh ConnectPlan being of kind
  // Refused.
  ConnectPlan plan;
  if (wifi.devices.empty()) {
    plan.error = kWlanDeviceUnavailable;
    return plan;
  }
  for (const auto& s : wifi.saved) {
    // Saved connections are tried before visible networks, which lets a secured network through
    // when its secret is saved. The first match in path order wins, whether by id or by SSID.
    if (s.id != name && (s.ssid.empty() || SsidText(s.ssid) != name)) continue;
    std::vector<std::string> preferred;
    for (const auto& d : wifi.devices) {
      if (std::find(d.available.begin(), d.available.end(), s.path) != d.available.end()) preferred.push_back(d.path);
    }
    // If no device lists the connection as available, any usable one is still proposed, and
    // NetworkManager judges the request.
    const Device* device = UsableDevice(wifi, preferred);
    if (device == nullptr) {
      plan.error = kWlanDeviceUnavailable;
      return plan;
    }
    plan.kind = ConnectPlan::Kind::Activate;
    plan.connection = s.path;
    plan.device = device->path;
    return plan;
  }
  const AccessPoint* best = nullptr;
  for (const auto& ap : wifi.accessPoints) {
    // On equal strength the earlier access point stays.
    if (ap.text == name && (best == nullptr || ap.strength > best->strength)) best = &ap;
  }
  if (best == nullptr) {
    plan.error = kWlanNoSuchConnection;
    return plan;
  }
  if (best->secured) {
    plan.error = kWlanSecretNeeded;
    return plan;
  }
  const Device* device = UsableDevice(wifi, {best->device});
  if (device == nullptr) {
    plan.error = kWlanDeviceUnavailable;
    return plan;
  }
  plan.kind = ConnectPlan::Kind::AddAndActivate;
  plan.device = device->path;
  plan.accessPoint = best->path;
  // The raw bytes go into the new connection, since the text may hold \xNN escapes that are not
  // part of the SSID.
  plan.ssid = best->ssid;
  return plan;
}

std::vector<std::string> ActiveConnectionsNamed(const Objects& objects, const std::string& name) {
  const WifiObjects wifi = WifiOf(objects);
  std::vector<std::string> paths;
  for (const auto& a : wifi.active) {
    if (NamesActive(wifi, a, name)) paths.push_back(a.path);
  }
  return paths;
}

std::vector<std::string> ActivatingConnections(const Objects& objects) {
  std::vector<std::string> paths;
  // Binding the range to the member `active` keeps the whole temporary WifiObjects alive for the
  // loop; a function call in between, returning a reference, would not before C++23.
  for (const auto& a : WifiOf(objects).active) {
    // Of the raw states only 1 maps to kWlanConnecting, so connections already up or going down
    // are left alone.
    if (WlanStateOfActiveConnection(a.state) == kWlanConnecting) paths.push_back(a.path);
  }
  return paths;
}

}  // namespace netconnect::backends
