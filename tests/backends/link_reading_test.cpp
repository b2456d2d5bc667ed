// The link messages read in place, attribute by attribute, against libnl's own link
// objects made from the same kernel: for every kind of link a namespace can hold, both
// readers give the same index, name, MAC, device type, loopback mark and state. And a
// message that is not a whole link message gives no link at all.
#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/rtnetlink.h>
#include <netlink/cache.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "backends/ndis/link_state.h"
#include "backends/ndis/netlink_links.h"
#include "tests/backends/network_namespace.h"

namespace netconnect::backends {
namespace {

// Every link of the namespace as libnl's link cache reads it, by index.
std::map<int, LinkInfo> LinksOfTheCache() {
  std::map<int, LinkInfo> links;
  nl_sock* sock = nl_socket_alloc();
  nl_cache* cache = nullptr;
  if (sock != nullptr && nl_connect(sock, NETLINK_ROUTE) == 0 && rtnl_link_alloc_cache(sock, AF_UNSPEC, &cache) == 0) {
    for (nl_object* obj = nl_cache_get_first(cache); obj != nullptr; obj = nl_cache_get_next(obj)) {
      const LinkInfo link = LinkInfoOf(reinterpret_cast<rtnl_link*>(obj));
      links[link.index] = link;
    }
  }
  if (cache != nullptr) nl_cache_free(cache);
  if (sock != nullptr) nl_socket_free(sock);
  return links;
}

struct LinkSetup {
  const char* label;
  std::string commands;  // ip(8) arguments, one run per line
};

void PrintTo(const LinkSetup& c, std::ostream* os) { *os << c.label; }

class BothReaders : public ::testing::TestWithParam<LinkSetup> {};

TEST_P(BothReaders, AgreeOnEveryLinkOfTheNamespace) {
  const std::string commands = GetParam().commands;
  NC_IN_NETWORK_NAMESPACE({
    std::size_t from = 0;
    for (std::size_t end; from < commands.size(); from = end + 1) {
      end = commands.find('\n', from);
      if (end == std::string::npos) end = commands.size();
      ASSERT_EQ(netconnect::test::Ip(commands.substr(from, end - from)), 0) << commands.substr(from, end - from);
    }
    // The kernel settles a link's operational state a little after the change: compare a
    // dump made between two cache reads that agree.
    std::optional<std::vector<LinkInfo>> dumped;
    std::map<int, LinkInfo> cached;
    for (int attempt = 0; attempt < 40; ++attempt) {
      const auto before = LinksOfTheCache();
      dumped = DumpLinks();
      cached = LinksOfTheCache();
      const auto sameStates = [](const auto& a, const auto& b) {
        return a.first == b.first && a.second.state == b.second.state;
      };
      if (std::equal(before.begin(), before.end(), cached.begin(), cached.end(), sameStates)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(dumped.has_value());
    ASSERT_EQ(dumped->size(), cached.size());
    for (const LinkInfo& link : *dumped) {
      const auto other = cached.find(link.index);
      ASSERT_NE(other, cached.end()) << link.name;
      EXPECT_EQ(link.name, other->second.name);
      EXPECT_EQ(link.mac, other->second.mac) << link.name;
      EXPECT_EQ(link.deviceType, other->second.deviceType) << link.name;
      EXPECT_EQ(link.loopback, other->second.loopback) << link.name;
      EXPECT_EQ(link.state, other->second.state) << link.name;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BothReaders,
    ::testing::Values(LinkSetup{"veth_pair_down", "link set lo down"},
                      LinkSetup{"veth_one_end_up_and_loopback_up", "link set v0 up\nlink set lo up"},
                      LinkSetup{"veth_both_ends_up", "link set v0 up\nlink set v1 up"},
                      LinkSetup{"tap_up", "tuntap add dev tap0 mode tap\nlink set tap0 up"},
                      LinkSetup{"bridge_with_a_port", "link add br0 type bridge\nlink set v1 master br0"},
                      LinkSetup{"renamed_end", "link set v1 name peer-end\nlink set peer-end up"}),
    [](const auto& test) { return std::string(test.param.label); });

// A buffer holding one message: a header, an ifinfomsg, and `attributes` after it.
struct Message {
  alignas(nlmsghdr) std::array<unsigned char, 256> bytes{};
  nlmsghdr* header() { return reinterpret_cast<nlmsghdr*>(bytes.data()); }
};

Message LinkMessage(std::uint16_t type, const std::string& name) {
  Message m;
  auto* header = m.header();
  header->nlmsg_type = type;
  header->nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  auto* link = reinterpret_cast<ifinfomsg*>(m.bytes.data() + NLMSG_HDRLEN);
  link->ifi_index = 7;
  link->ifi_flags = IFF_UP;
  unsigned char* at = m.bytes.data() + NLMSG_ALIGN(header->nlmsg_len);
  auto* attr = reinterpret_cast<rtattr*>(at);
  attr->rta_type = IFLA_IFNAME;
  // The kernel sends the name with its terminating NUL.
  attr->rta_len = static_cast<unsigned short>(RTA_LENGTH(name.size() + 1));
  std::memcpy(at + RTA_LENGTH(0), name.c_str(), name.size() + 1);
  header->nlmsg_len = NLMSG_ALIGN(header->nlmsg_len) + RTA_ALIGN(attr->rta_len);
  return m;
}

TEST(LinkMessage, OnlyAWholeLinkMessageGivesALink) {
  Message whole = LinkMessage(RTM_NEWLINK, "x0");
  const auto link = LinkInfoOfMessage(whole.header());
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->index, 7);
  EXPECT_EQ(link->name, "x0") << "a name without its NUL ends with its attribute";
  EXPECT_EQ(link->state, kNdisWaiting) << "up without a carrier attribute";

  Message address = LinkMessage(RTM_NEWADDR, "x0");
  EXPECT_FALSE(LinkInfoOfMessage(address.header()).has_value()) << "not a link message";
  Message shortened = LinkMessage(RTM_DELLINK, "x0");
  shortened.header()->nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg) / 2);
  EXPECT_FALSE(LinkInfoOfMessage(shortened.header()).has_value()) << "shorter than its link header";
}

}  // namespace
}  // namespace netconnect::backends
