#pragma once
// The machine's network links through libnl-route-3: a dump of every link, and
// bringing one up or down. Each call opens its own request socket, so callers on
// several threads never share one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/ndis/link_state.h"

struct nlmsghdr;
struct nl_sock;
struct rtnl_link;

namespace netconnect::backends {

struct LinkInfo {
  int index = 0;
  std::string name;
  std::string mac;         // "aa:bb:cc:dd:ee:ff"; empty for links without a hardware address
  std::string deviceType;  // at most 15 characters
  bool loopback = false;
  int state = 0;  // NdisState
};

// The back-end's GetLastError codes.
enum NdisError : int {
  kNdisOk = 0,
  kNdisNoPermission = 1,   // bringing a link up or down needs CAP_NET_ADMIN
  kNdisNoSuchLink = 2,     // no interface of that name
  kNdisBadParameter = 3,   // Connect's block is null, empty or no NUL-terminated name
  kNdisNetlinkFailed = 4,  // the kernel could not be asked
  kNdisEventLost = 5,      // an event could not be made for the sinks (no memory for it)
};

// An owned libnl socket, for the requests here and the link monitor's subscription.
struct NetlinkSocketFree {
  void operator()(nl_sock* sock) const;
};
using NetlinkSocket = std::unique_ptr<nl_sock, NetlinkSocketFree>;

// The link libnl's link object describes (a second reader of the same messages).
LinkInfo LinkInfoOf(rtnl_link* link);
// The link a RTM_NEWLINK or RTM_DELLINK message describes, read from its attributes in
// place; nullopt for another message or one that does not parse.
std::optional<LinkInfo> LinkInfoOfMessage(const nlmsghdr* header);
// Every link, loopback included; nullopt when netlink cannot be reached.
std::optional<std::vector<LinkInfo>> DumpLinks();
// How many dumps this process has asked for (each costs milliseconds at thousands of links).
unsigned long DumpCount();
// Sets (Up) or clears (Down) IFF_UP on the named link; answers an NdisError.
int SetAdminState(const std::string& name, AdminState state);

}  // namespace netconnect::backends
