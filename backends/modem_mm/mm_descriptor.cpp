// What each modem role over ModemManager tells the host of itself; NC_MM_ROLE picks the
// role as in mm_plugin.cpp. Where ModemManager runs with a modem, these roles come before
// the raw AT modem's (a higher preference), and they can work only there; a modem port
// set explicitly leaves the roles to the AT modem.
#include <netconnect/contracts/backend_descriptor.h>

#include "backends/common/descriptor_parts.h"
#include "backends/modem/modem_port.h"
#include "backends/modem_mm/mm_facts.h"

namespace {

using namespace netconnect::backends;

const NetConnectErrorText kErrors[] = {
    {kMmNoManager, MmErrorText(kMmNoManager)},
    {kMmNoModem, MmErrorText(kMmNoModem)},
    {kMmNoSim, MmErrorText(kMmNoSim)},
    {kMmSimLocked, MmErrorText(kMmSimLocked)},
    {kMmNotRegistered, MmErrorText(kMmNotRegistered)},
    {kMmConnectFailed, MmErrorText(kMmConnectFailed)},
    {kMmNotAuthorised, MmErrorText(kMmNotAuthorised)},
    {kMmBadParameter, MmErrorText(kMmBadParameter)},
    {kMmNoValue, MmErrorText(kMmNoValue)},
};

// Whether ModemManager lists a modem: its object manager's answer a{oa{sa{sv}}} has an
// entry.
bool ManagerListsAModem() {
  return AskSystemBus(mm::kService, mm::kManagerPath, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                      nullptr, [](sd_bus_message* reply) {
                        return sd_bus_message_enter_container(reply, 'a', "{oa{sa{sv}}}") > 0 &&
                               sd_bus_message_enter_container(reply, 'e', "oa{sa{sv}}") > 0;
                      });
}

const char* Unavailable() {
  try {
    if (!ConfiguredModemPort().empty()) return "a modem port is set: the AT modem back-end serves that modem";
  } catch (...) {
    // A store that cannot be read holds no port either.
  }
  if (!SystemBusNameHasOwner(mm::kService)) return "ModemManager does not run on the system bus";
  return ManagerListsAModem() ? nullptr : "ModemManager knows no modem";
}

constexpr ModemRoleDescription kRole = ModemRole(NC_MM_ROLE);

const NetConnectBackendDescriptor kDescriptor = {
    NETCONNECT_DESCRIPTOR_VERSION,
    sizeof(NetConnectBackendDescriptor),
    kRole.role,
    "real",
    NETCONNECT_BLOCK_UTF16,
    256,  // the dial-up role reads up to 257 units looking for the APN line's end
    kRole.states,
    kRole.stateCount,
    kErrors,
    sizeof kErrors / sizeof kErrors[0],
    Unavailable,
    1,  // before the raw AT modem's roles, which share the modem with nobody
};

}  // namespace

NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend() { return &kDescriptor; }
