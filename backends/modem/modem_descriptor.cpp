// What each role of the AT modem tells the host of itself; NC_MODEM_ROLE picks the role
// as in modem_plugin.cpp. No role can work without a modem port, so each says so.
#include <netconnect/contracts/backend_descriptor.h>

#include <string>

#include "backends/modem/dialup_state.h"
#include "backends/modem/modem_port.h"

namespace {

using namespace netconnect::backends;

const char* Unavailable() {
  try {
    if (!ConfiguredModemPort().empty()) return nullptr;
  } catch (...) {
    // A store that cannot be read holds no port either.
  }
  return "no modem port is set (netconnect-host settings set modem port DEVICE, or NETCONNECT_MODEM_PORT)";
}

#if NC_MODEM_ROLE == 0
constexpr NetConnectStateName kStates[] = {
    {kDialupIdle, "not registered"}, {kDialupSearching, "searching"}, {kDialupHome, "home"},
    {kDialupRoaming, "roaming"},     {kDialupConnected, "connected"},
};
constexpr const char* kRole = "dialup";
constexpr const NetConnectStateName* kStateTable = kStates;
constexpr unsigned kStateCount = sizeof kStates / sizeof kStates[0];
#elif NC_MODEM_ROLE == 1
constexpr const char* kRole = "sim";
constexpr const NetConnectStateName* kStateTable = nullptr;
constexpr unsigned kStateCount = 0;
#else
constexpr const char* kRole = "netinfo";
constexpr const NetConnectStateName* kStateTable = nullptr;
constexpr unsigned kStateCount = 0;
#endif

constexpr NetConnectBackendDescriptor kDescriptor = {
    NETCONNECT_DESCRIPTOR_VERSION,
    sizeof(NetConnectBackendDescriptor),
    kRole,
    "real",
    NETCONNECT_BLOCK_UTF8,
    0,
    kStateTable,
    kStateCount,
    nullptr,
    0,
    Unavailable,
    0,
};

}  // namespace

NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend() { return &kDescriptor; }
