#pragma once
// The Wi-Fi side of NetworkManager's objects, read from the bus thread's copy: the
// records the back-end hands out and what a connect or disconnect request names.
// Pure functions of the copy, so every rule here is tested without a bus.
//
//   devices  one per Wi-Fi device: interface, "wlan", permanent (else current) MAC,
//            state from the device state
//   status   active Wi-Fi connections first (profile = connection id, state from the
//            active connection, signal = its access point's strength), then saved Wi-Fi
//            connections not active (state 0, signal = the strongest visible access
//            point of its SSID), then visible networks no saved connection names
//            (profile = SSID text, strongest first)

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backends/common/record_sets.h"
#include "backends/dbus/message_reader.h"

namespace netconnect::backends {

namespace nm {
inline constexpr const char* kService = "org.freedesktop.NetworkManager";
inline constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kManager = "org.freedesktop.NetworkManager";
inline constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kWireless = "org.freedesktop.NetworkManager.Device.Wireless";
inline constexpr const char* kAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";
inline constexpr const char* kActive = "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char* kSettingsConnection = "org.freedesktop.NetworkManager.Settings.Connection";
// Where the bus thread keeps a saved connection's GetSettings answer.
inline constexpr const char* kSettingsProperty = "@Settings";
inline constexpr const char* kWifiType = "802-11-wireless";
}  // namespace nm

struct WlanSnapshot {
  std::vector<DeviceRow> devices;
  std::vector<StatusRow> status;
  std::set<std::string> visible;  // SSID texts of the visible networks
  bool operator==(const WlanSnapshot&) const = default;
};

WlanSnapshot SnapshotOf(const dbus::Objects& objects);

// What Connect(name) asks of NetworkManager, or the reason it cannot.
struct ConnectPlan {
  enum class Kind { Activate, AddAndActivate, Refused } kind = Kind::Refused;
  int error = 0;            // the WlanError when refused
  std::string connection;   // Activate: the saved connection
  std::string device;       // the Wi-Fi device to use
  std::string accessPoint;  // AddAndActivate: the network's access point
  std::vector<std::uint8_t> ssid;
};

ConnectPlan PlanConnect(const dbus::Objects& objects, const std::string& name);
// The active Wi-Fi connections whose id (or SSID text) is `name`.
std::vector<std::string> ActiveConnectionsNamed(const dbus::Objects& objects, const std::string& name);
// The active Wi-Fi connections still activating.
std::vector<std::string> ActivatingConnections(const dbus::Objects& objects);

}  // namespace netconnect::backends
