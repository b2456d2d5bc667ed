// What the network-interface back-end tells the host of itself: its Connect block is an
// interface name in UTF-16, its state numbers and its GetLastError codes.
#include <net/if.h>
#include <netconnect/contracts/backend_descriptor.h>

#include "backends/ndis/link_state.h"
#include "backends/ndis/netlink_links.h"

namespace {

using namespace netconnect::backends;

constexpr NetConnectStateName kStates[] = {
    {kNdisDown, "down"},
    {kNdisWaiting, "waiting"},
    {kNdisUp, "up"},
};

constexpr NetConnectErrorText kErrors[] = {
    {kNdisNoPermission, "no permission: bringing a link up or down needs CAP_NET_ADMIN"},
    {kNdisNoSuchLink, "no interface of that name"},
    {kNdisBadParameter, "the parameter block holds no interface name"},
    {kNdisNetlinkFailed, "the kernel could not be asked over netlink"},
    {kNdisEventLost, "an event could not be made for the sinks"},
};

constexpr NetConnectBackendDescriptor kDescriptor = {
    NETCONNECT_DESCRIPTOR_VERSION,
    sizeof(NetConnectBackendDescriptor),
    "ndis",
    "real",
    NETCONNECT_BLOCK_UTF16,
    IFNAMSIZ - 1,  // the back-end reads up to IFNAMSIZ units looking for the name's end
    kStates,
    sizeof kStates / sizeof kStates[0],
    kErrors,
    sizeof kErrors / sizeof kErrors[0],
    nullptr,  // rtnetlink is there wherever Linux is
    0,
};

}  // namespace

NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend() { return &kDescriptor; }
