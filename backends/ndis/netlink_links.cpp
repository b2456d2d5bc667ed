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
#include <fstream>
#include <memory>

#include "backends/ndis/link_state.h"

namespace netconnect::backends {

namespace {

std::atomic<unsigned long> g_dumps{0};

struct MsgFree {
  void operator()(nl_msg* msg) const { nlmsg_free(msg); }
};
struct ObjectPut {
  void operator()(nl_object* obj) const { nl_object_put(obj); }
};
struct LinkPut {
  void operator()(rtnl_link* l) const { rtnl_link_put(l); }
};
using Link = std::unique_ptr<rtnl_link, LinkPut>;

NetlinkSocket Connect() {
  NetlinkSocket sock(nl_socket_alloc());
  if (!sock || nl_connect(sock.get(), NETLINK_ROUTE) < 0) return nullptr;
  return sock;
}

std::string MacOf(rtnl_link* link) {
  nl_addr* addr = rtnl_link_get_addr(link);
  if (addr == nullptr || nl_addr_get_len(addr) == 0) return {};
  const auto* bytes = static_cast<const unsigned char*>(nl_addr_get_binary_addr(addr));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < nl_addr_get_len(addr); ++i) {
    if (i > 0) text += ':';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xf];
  }
  return text;
}

// "wlan" or "wwan" where sysfs tells (it shows the links of the namespace it was mounted in).
std::string SysfsType(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  std::ifstream uevent("/sys/class/net/" + name + "/uevent");
  for (std::string line; std::getline(uevent, line);) {
    if (line.rfind("DEVTYPE=", 0) == 0) return line.substr(8);
  }
  return {};
}

// nl_msg_parse hands each parsed object here; the object is the message's.
void TakeObject(nl_object* obj, void* out) {
  nl_object_get(obj);
  *static_cast<nl_object**>(out) = obj;
}

int CollectLink(nl_msg* msg, void* links) {
  if (auto link = LinkInfoOfMessage(msg)) static_cast<std::vector<LinkInfo>*>(links)->push_back(std::move(*link));
  return NL_OK;
}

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
  LinkInfo info;
  info.index = rtnl_link_get_ifindex(link);
  if (const char* name = rtnl_link_get_name(link)) info.name = name;
  info.mac = MacOf(link);
  const unsigned flags = rtnl_link_get_flags(link);
  info.loopback = (flags & IFF_LOOPBACK) != 0;
  LinkFacts facts;
  facts.adminUp = (flags & IFF_UP) != 0;
  facts.carrier = rtnl_link_get_carrier(link) != 0;
  facts.operState = rtnl_link_get_operstate(link);
  info.state = NdisStateOf(facts);
  const char* kind = rtnl_link_get_type(link);
  char hardware[32] = {};
  nl_llproto2str(static_cast<int>(rtnl_link_get_arptype(link)), hardware, sizeof hardware);
  const bool ether = rtnl_link_get_arptype(link) == ARPHRD_ETHER;
  info.deviceType = DeviceTypeText(kind ? kind : "", kind == nullptr && ether ? SysfsType(info.name) : "", hardware);
  return info;
}

unsigned long DumpCount() { return g_dumps.load(); }

std::optional<LinkInfo> LinkInfoOfMessage(nl_msg* msg) {
  nl_object* obj = nullptr;
  if (nl_msg_parse(msg, &TakeObject, &obj) < 0 || obj == nullptr) return std::nullopt;
  std::unique_ptr<nl_object, ObjectPut> hold(obj);
  return LinkInfoOf(reinterpret_cast<rtnl_link*>(obj));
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
  if (!request || nlmsg_append(request.get(), &header, sizeof header, NLMSG_ALIGNTO) < 0 ||
      nla_put_u32(request.get(), IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS) < 0 ||
      nl_send_auto(sock.get(), request.get()) < 0) {
    return std::nullopt;
  }
  std::vector<LinkInfo> links;
  if (nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_CUSTOM, &CollectLink, &links) < 0 ||
      nl_recvmsgs_default(sock.get()) < 0) {
    return std::nullopt;
  }
  return links;
}

int SetLinkUp(const std::string& name, bool up) {
  if (name.empty() || name.size() >= IFNAMSIZ) return kNdisNoSuchLink;
  NetlinkSocket sock = Connect();
  if (!sock) return kNdisNetlinkFailed;
  rtnl_link* found = nullptr;
  if (const int err = rtnl_link_get_kernel(sock.get(), 0, name.c_str(), &found); err < 0) return ErrorOf(err);
  Link current(found);
  Link change(rtnl_link_alloc());
  if (!change) return kNdisNetlinkFailed;
  if (up) {
    rtnl_link_set_flags(change.get(), IFF_UP);
  } else {
    rtnl_link_unset_flags(change.get(), IFF_UP);
  }
  const int err = rtnl_link_change(sock.get(), current.get(), change.get(), 0);
  return err < 0 ? ErrorOf(err) : kNdisOk;
}

}  // namespace netconnect::backends
