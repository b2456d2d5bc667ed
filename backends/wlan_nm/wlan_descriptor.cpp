// What the Wi-Fi back-end tells the host of itself: its Connect block is a connection or
// network name in UTF-16, its state numbers and GetLastError codes are those of
// wlan_facts.h, and it can work only where NetworkManager runs on the system bus.
#include <netconnect/contracts/backend_descriptor.h>
#include <systemd/sd-bus.h>

#include "backends/wlan_nm/wlan_facts.h"

namespace {

using namespace netconnect::backends;

// How long the one question to the bus may take before the answer counts as "not there".
constexpr std::uint64_t kAskMicroseconds = 2'000'000;

const NetConnectStateName kStates[] = {
    {kWlanDisconnected, WlanStateName(kWlanDisconnected)}, {kWlanConnecting, WlanStateName(kWlanConnecting)},
    {kWlanConnected, WlanStateName(kWlanConnected)},       {kWlanDisconnecting, WlanStateName(kWlanDisconnecting)},
    {kWlanUnavailable, WlanStateName(kWlanUnavailable)},
};

const NetConnectErrorText kErrors[] = {
    {kWlanNoManager, WlanErrorText(kWlanNoManager)},
    {kWlanNotAuthorised, WlanErrorText(kWlanNotAuthorised)},
    {kWlanNoSuchConnection, WlanErrorText(kWlanNoSuchConnection)},
    {kWlanSecretNeeded, WlanErrorText(kWlanSecretNeeded)},
    {kWlanDeviceUnavailable, WlanErrorText(kWlanDeviceUnavailable)},
    {kWlanBadParameter, WlanErrorText(kWlanBadParameter)},
    {kWlanFailed, WlanErrorText(kWlanFailed)},
};

// Whether NetworkManager's name has an owner on the system bus (DBUS_SYSTEM_BUS_ADDRESS
// is honoured, so a test's private bus counts).
bool ManagerRuns() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  sd_bus_set_method_call_timeout(bus, kAskMicroseconds);
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  int owned = 0;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         &error, &reply, "s", "org.freedesktop.NetworkManager") >= 0) {
    if (sd_bus_message_read(reply, "b", &owned) < 0) owned = 0;
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return owned != 0;
}

const char* Unavailable() { return ManagerRuns() ? nullptr : "NetworkManager does not run on the system bus"; }

const NetConnectBackendDescriptor kDescriptor = {
    NETCONNECT_DESCRIPTOR_VERSION,
    sizeof(NetConnectBackendDescriptor),
    "wlan",
    "real",
    NETCONNECT_BLOCK_UTF16,
    256,  // the back-end reads up to 257 units looking for the name's end
    kStates,
    sizeof kStates / sizeof kStates[0],
    kErrors,
    sizeof kErrors / sizeof kErrors[0],
    Unavailable,
    0,
};

}  // namespace

NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend() { return &kDescriptor; }
