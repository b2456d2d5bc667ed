/*
 * Reads the machine's links from the kernel over rtnetlink and sets or clears a link's up flag. A
 * link arrives as a raw message or as a libnl object; both readers hand the same plain facts to
 * LinkInfoOfFacts, so state and device type are derived in one place. DumpLinks sends the request
 * and lets CollectLink fill its vector while the replies are received. The atomic dump counter is
 * the only state shared between calls.
 */
#include "backends/ndis/netlink_links.h"

#include <linux/if.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <netlink/attr.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

#include "backends/ndis/link_state.h"

namespace netconnect::backends {

namespace {

// Counts attempts, so a dump that fails to connect is included.
std::atomic<unsigned long> g_dumps{0};

struct MsgFree {
  void operator()(nl_msg* msg) const { nlmsg_free(msg); }
};
struct LinkPut {
  void operator()(rtnl_link* l) const { rtnl_link_put(l); }
};
using Link = std::unique_ptr<rtnl_link, LinkPut>;

// A socket that was allocated but did not connect is freed by its owner on return, so callers only
// check for null.
NetlinkSocket Connect() {
  NetlinkSocket sock(nl_socket_alloc());
  if (!sock || nl_connect(sock.get(), NETLINK_ROUTE) < 0) return nullptr;
  return sock;
}

// "wlan" or "wwan" where sysfs tells (it shows the links of the namespace it was mounted in).
std::string SysfsType(const std::string& name) {
  // The name becomes part of a path, so one that could lead out of its own directory is turned
  // away first.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  std::ifstream uevent("/sys/class/net/" + name + "/uevent");
  for (std::string line; std::getline(uevent, line);) {
    // A match at position 0 is a prefix test and 8 is the prefix's length: "DEVTYPE=wlan" gives
    // "wlan". A file that does not open yields no lines, hence an empty type.
    if (line.rfind("DEVTYPE=", 0) == 0) return line.substr(8);
  }
  return {};
}

// "aa:bb:..." for `length` bytes of a hardware address; empty for none.
std::string MacText(const unsigned char* bytes, std::size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (i > 0) text += ':';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xf];
  }
  return text;
}

std::string MacOf(rtnl_link* link) {
  // libnl lends this address without a reference, so it is not released here; its bytes are copied
  // into the text.
  nl_addr* addr = rtnl_link_get_addr(link);
  if (addr == nullptr) return {};
  return MacText(static_cast<const unsigned char*>(nl_addr_get_binary_addr(addr)), nl_addr_get_len(addr));
}

// An attribute's text up to its NUL or its end; empty for none.
std::string TextOf(const nlattr* attr) {
  if (attr == nullptr) return {};
  const auto* text = static_cast<const char*>(nla_data(attr));
  // The payload may lack a NUL, so its length bounds the search.
  return {text, strnlen(text, static_cast<std::size_t>(nla_len(attr)))};
}

// An attribute's one-byte value; 0 for none, as libnl's link object reads it.
std::uint8_t ByteOf(const nlattr* attr) {
  return attr != nullptr && nla_len(attr) >= 1 ? *static_cast<const std::uint8_t*>(nla_data(attr)) : std::uint8_t{0};
}

// The facts of a link, however they were read, as the back-end's LinkInfo.
LinkInfo LinkInfoOfFacts(int index, std::string name, std::string mac, unsigned flags, int carrier,
                         std::uint8_t operState, const std::string& kind, unsigned arpType) {
  LinkInfo info;
  info.index = index;
  info.name = std::move(name);
  info.mac = std::move(mac);
  info.loopback = (flags & IFF_LOOPBACK) != 0;
  LinkFacts facts;
  facts.adminUp = (flags & IFF_UP) != 0;
  facts.carrier = carrier != 0;
  facts.operState = operState;
  info.state = NdisStateOf(facts);
  char hardware[32] = {};
  nl_llproto2str(static_cast<int>(arpType), hardware, sizeof hardware);
  const bool ether = arpType == ARPHRD_ETHER;
  // Reads info.name because the parameter was moved from above. Sysfs is consulted only for an
  // Ethernet link without a kind; a veth, say, brings its kind and costs no file read.
  info.deviceType = DeviceTypeText(kind, kind.empty() && ether ? SysfsType(info.name) : "", hardware);
  return info;
}

// The vector comes in through libnl's untyped callback argument. A message that does not parse is
// left out and the dump goes on.
int CollectLink(nl_msg* msg, void* links) {
  if (auto link = LinkInfoOfMessage(nlmsg_hdr(msg))) {
    static_cast<std::vector<LinkInfo>*>(links)->push_back(std::move(*link));
  }
  return NL_OK;
}

// A dump believes only the kernel, not another process writing to its port.
int FromKernelOnly(nl_msg* msg, void* /*unused*/) { return nlmsg_get_src(msg)->nl_pid == 0 ? NL_OK : NL_SKIP; }

// libnl returns its error codes negated: -NLE_PERM becomes kNdisNoPermission.
int ErrorOf(int nlError) {
  switch (-nlError) {
    case NLE_PERM:
      return kNdisNoPermission;
    case NLE_OBJ_NOTFOUND:
    case NLE_NODEV:
      return kNdisNoSuchLink;
    default:
      return kNdisNetlinkFailed;
  }
}

}  // namespace

void NetlinkSocketFree::operator()(nl_sock* sock) const { nl_socket_free(sock); }

LinkInfo LinkInfoOf(rtnl_link* link) {
  const char* name = rtnl_link_get_name(link);
  const char* kind = rtnl_link_get_type(link);
  // libnl answers null for a name or kind the link lacks, and a std::string must not be built from
  // null.
  return LinkInfoOfFacts(rtnl_link_get_ifindex(link), name != nullptr ? name : "", MacOf(link),
                         rtnl_link_get_flags(link), rtnl_link_get_carrier(link), rtnl_link_get_operstate(link),
                         kind != nullptr ? kind : "", rtnl_link_get_arptype(link));
}

unsigned long DumpCount() { return g_dumps.load(); }

std::optional<LinkInfo> LinkInfoOfMessage(const nlmsghdr* header) {
  if (header->nlmsg_type != RTM_NEWLINK && header->nlmsg_type != RTM_DELLINK) return std::nullopt;
  // Only the attributes a LinkInfo holds, read in place: no link object is built.
  nlattr* attrs[IFLA_MAX + 1] = {};
  auto* message = const_cast<nlmsghdr*>(header);
  // The parsed attributes are pointers into the message, so everything kept is copied out before
  // returning.
  if (nlmsg_parse(message, sizeof(ifinfomsg), attrs, IFLA_MAX, nullptr) < 0) return std::nullopt;
  const auto* link = static_cast<const ifinfomsg*>(nlmsg_data(message));
  std::string kind;
  if (attrs[IFLA_LINKINFO] != nullptr) {
    nlattr* info[IFLA_INFO_MAX + 1] = {};
    // A nested block that does not parse only leaves the kind empty; the link is still reported.
    if (nla_parse_nested(info, IFLA_INFO_MAX, attrs[IFLA_LINKINFO], nullptr) == 0) kind = TextOf(info[IFLA_INFO_KIND]);
  }
  const nlattr* address = attrs[IFLA_ADDRESS];
  std::string mac = address != nullptr ? MacText(static_cast<const unsigned char*>(nla_data(address)),
                                                 static_cast<std::size_t>(nla_len(address)))
                                       : std::string();
  return LinkInfoOfFacts(link->ifi_index, TextOf(attrs[IFLA_IFNAME]), std::move(mac), link->ifi_flags,
                         ByteOf(attrs[IFLA_CARRIER]), ByteOf(attrs[IFLA_OPERSTATE]), kind, link->ifi_type);
}

std::optional<std::vector<LinkInfo>> DumpLinks() {
  ++g_dumps;
  NetlinkSocket sock = Connect();
  if (!sock) return std::nullopt;
  // A dump of our own rather than a libnl cache: no hash table to fill, and no counters
  // (the kernel gathers every link's statistics unless told to skip them, as ip does).
  std::unique_ptr<nl_msg, MsgFree> request(nlmsg_alloc_simple(RTM_GETLINK, NLM_F_DUMP));
  ifinfomsg header{};
  header.ifi_family = AF_UNSPEC;
  // The fixed header goes in before the attribute, because attributes are looked for after it.
  if (!request || nlmsg_append(request.get(), &header, sizeof header, NLMSG_ALIGNTO) < 0 ||
      nla_put_u32(request.get(), IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS) < 0 ||
      nl_send_auto(sock.get(), request.get()) < 0) {
    return std::nullopt;
  }
  std::vector<LinkInfo> links;
  // Both callbacks must be set before receiving starts. A failure midway discards what was
  // collected, so a partial list is not taken for the full one.
  if (nl_socket_modify_cb(sock.get(), NL_CB_MSG_IN, NL_CB_CUSTOM, &FromKernelOnly, nullptr) < 0 ||
      nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_CUSTOM, &CollectLink, &links) < 0 ||
      nl_recvmsgs_default(sock.get()) < 0) {
    return std::nullopt;
  }
  return links;
}

int SetAdminState(const std::string& name, AdminState state) {
  if (name.empty() || name.size() >= IFNAMSIZ) return kNdisNoSuchLink;
  NetlinkSocket sock = Connect();
  if (!sock) return kNdisNetlinkFailed;
  rtnl_link* found = nullptr;
  // Index 0 makes libnl look the link up by name. On success the caller owns the object, which
  // `current` takes over.
  if (const int err = rtnl_link_get_kernel(sock.get(), 0, name.c_str(), &found); err < 0) return ErrorOf(err);
  Link current(found);
  // A blank link object records just the flag touched below, so the request changes IFF_UP and
  // leaves the other flags alone.
  Link change(rtnl_link_alloc());
  if (!change) return kNdisNetlinkFailed;
  if (state == AdminState::Up) {
    rtnl_link_set_flags(change.get(), IFF_UP);
  } else {
    rtnl_link_unset_flags(change.get(), IFF_UP);
  }
  const int err = rtnl_link_change(sock.get(), current.get(), change.get(), 0);
  return err < 0 ? ErrorOf(err) : kNdisOk;
}

}  // namespace netconnect::backends
