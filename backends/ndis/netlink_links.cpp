#include "backends/ndis/netlink_links.h"

#include <linux/if.h>
#include <net/if_arp.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>

#include <atomic>
#include <fstream>
#include <memory>

#include "backends/ndis/link_state.h"

namespace netconnect::backends {

namespace {

std::atomic<unsigned long> g_dumps{0};

struct CacheFree {
  void operator()(nl_cache* c) const { nl_cache_free(c); }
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

std::optional<std::vector<LinkInfo>> DumpLinks() {
  ++g_dumps;
  NetlinkSocket sock = Connect();
  if (!sock) return std::nullopt;
  nl_cache* raw = nullptr;
  if (rtnl_link_alloc_cache(sock.get(), AF_UNSPEC, &raw) < 0) return std::nullopt;
  std::unique_ptr<nl_cache, CacheFree> cache(raw);
  std::vector<LinkInfo> links;
  for (nl_object* obj = nl_cache_get_first(cache.get()); obj != nullptr; obj = nl_cache_get_next(obj)) {
    links.push_back(LinkInfoOf(reinterpret_cast<rtnl_link*>(obj)));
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
