// What the Wi-Fi back-end tells the host of itself: its Connect block is a connection or
// network name in UTF-16, its state numbers and GetLastError codes are those of
// wlan_facts.h, and it can work only where NetworkManager runs on the system bus.
#include <netconnect/contracts/backend_descriptor.h>

#include "backends/common/descriptor_parts.h"
#include "backends/wlan_nm/wlan_facts.h"

namespace {

using namespace netconnect::backends;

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

const char* Unavailable() {
  return SystemBusNameHasOwner("org.freedesktop.NetworkManager") ? nullptr
                                                                 : "NetworkManager does not run on the system bus";
}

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
