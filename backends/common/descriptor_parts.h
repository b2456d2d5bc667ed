#pragma once
// What several back-ends' DescribeBackend tables share: the names of the dial-up state
// numbers (the AT modem's and ModemManager's dial-up roles report the same), and whether
// a daemon's name has an owner on the system bus.

#include <netconnect/contracts/backend_descriptor.h>
#include <systemd/sd-bus.h>

#include <cstdint>

#include "backends/modem/dialup_state.h"

namespace netconnect::backends {

inline constexpr NetConnectStateName kDialupStateNames[] = {
    {kDialupIdle, "not registered"}, {kDialupSearching, "searching"}, {kDialupHome, "home"},
    {kDialupRoaming, "roaming"},     {kDialupConnected, "connected"},
};

// The role name and state names of modem role `index`, as both modems' modules number
// their roles: 0 dial-up, 1 SIM, 2 network information.
struct ModemRoleDescription {
  const char* role;
  const NetConnectStateName* states;
  unsigned stateCount;
};
constexpr ModemRoleDescription ModemRole(int index) {
  if (index == 0) return {"dialup", kDialupStateNames, sizeof kDialupStateNames / sizeof kDialupStateNames[0]};
  return {index == 1 ? "sim" : "netinfo", nullptr, 0};
}

// Whether `name` has an owner on the system bus (DBUS_SYSTEM_BUS_ADDRESS is honoured, so
// a test's private bus counts). One question, answered within two seconds or taken as no.
inline bool SystemBusNameHasOwner(const char* name) {
  constexpr std::uint64_t kAskMicroseconds = 2'000'000;
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  sd_bus_set_method_call_timeout(bus, kAskMicroseconds);
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  int owned = 0;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         &error, &reply, "s", name) >= 0) {
    if (sd_bus_message_read(reply, "b", &owned) < 0) owned = 0;
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return owned != 0;
}

}  // namespace netconnect::backends
