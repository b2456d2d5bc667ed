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

// One method call on the system bus (DBUS_SYSTEM_BUS_ADDRESS is honoured, so a test's
// private bus counts), answered within two seconds or taken as no: `read` is handed the
// reply and says what it means. `arg` is the call's one string argument, or null.
template <typename ReadReply>
bool AskSystemBus(const char* service, const char* path, const char* interface, const char* member, const char* arg,
                  ReadReply read) {
  constexpr std::uint64_t kAskMicroseconds = 2'000'000;
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  sd_bus_set_method_call_timeout(bus, kAskMicroseconds);
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  const int called = arg != nullptr
                         ? sd_bus_call_method(bus, service, path, interface, member, &error, &reply, "s", arg)
                         : sd_bus_call_method(bus, service, path, interface, member, &error, &reply, "");
  const bool answer = called >= 0 && read(reply);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return answer;
}

// Whether `name` has an owner on the system bus.
inline bool SystemBusNameHasOwner(const char* name) {
  return AskSystemBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", name,
                      [](sd_bus_message* reply) {
                        int owned = 0;
                        return sd_bus_message_read(reply, "b", &owned) >= 0 && owned != 0;
                      });
}

}  // namespace netconnect::backends
