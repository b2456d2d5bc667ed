// What each modem role over ModemManager tells the host of itself; NC_MM_ROLE picks the
// role as in mm_plugin.cpp. Where ModemManager runs, these roles come before the raw AT
// modem's (a higher preference), and they can work only there.
#include <netconnect/contracts/backend_descriptor.h>

#include "backends/common/descriptor_parts.h"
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

const char* Unavailable() {
  return SystemBusNameHasOwner(mm::kService) ? nullptr : "ModemManager does not run on the system bus";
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
