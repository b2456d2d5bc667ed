#pragma once
// What the kernel says of the links in the test's namespace, read apart from the
// back-end: `ip -o link` for a link's state now, and a netlink socket of the test's own
// that logs every link message, for counting the real transitions of a run.

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/ndis/link_state.h"
#include "testdata/ip_link_line.h"
#include "tests/backends/network_namespace.h"

namespace netconnect::test {

// The state `ip -o link show NAME` gives, in the back-end's numbers; -2 when absent.
inline int IpLinkState(const std::string& name) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("ip -o link show dev " + name + " 2>/dev/null").c_str(), "r"),
                                             pclose);
  std::array<char, 2048> line{};
  if (!pipe || fgets(line.data(), line.size(), pipe.get()) == nullptr) return -2;
  return NdisStateOfIpLine(line.data());
}

// Runs `ip -batch` over the commands (one `ip` process for a whole run of flaps).
inline int IpBatch(const std::vector<std::string>& commands) {
  char path[] = "/tmp/nc-ip-batch-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  {
    std::ofstream out(path);
    for (const auto& command : commands) out << command << '\n';
  }
  const int result = Ip(std::string("-batch ") + path);
  unlink(path);
  return result;
}

// `count` flaps of a link: up then down, ending down.
inline std::vector<std::string> Flaps(const std::string& name, int count) {
  std::vector<std::string> commands;
  for (int i = 0; i < count; ++i) {
    commands.push_back("link set " + name + " up");
    commands.push_back("link set " + name + " down");
  }
  return commands;
}

// The arrival and removal messages of the back-end, which carry the interface index.
inline std::string Arrival(const std::string& name) {
  return "message " + name + " added (index " + std::to_string(if_nametoindex(name.c_str())) + ")";
}

// Every link message of the namespace, read on a socket of the test's own with a buffer
// large enough for a chunk of flaps; Take reads what is queued.
class LinkMessageLog {
 public:
  LinkMessageLog() : m_fd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    const int size = 16 << 20;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~LinkMessageLog() { close(m_fd); }
  LinkMessageLog(const LinkMessageLog&) = delete;
  LinkMessageLog& operator=(const LinkMessageLog&) = delete;

  bool Bound() const { return m_bound; }
  bool Overflowed() const { return m_overflowed; }

  // Reads what is queued; the states each named link went through, in order.
  void Take() {
    std::vector<unsigned char> buffer(std::size_t{64} << 10);
    for (;;) {
      const ssize_t got = recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got < 0) {
        m_overflowed = m_overflowed || errno == ENOBUFS;
        if (errno == ENOBUFS || errno == EINTR) continue;
        return;
      }
      Parse(buffer.data(), static_cast<std::size_t>(got));
    }
  }
  // How many times the link's state changed, counted from `initial`.
  int Transitions(const std::string& name, int initial) const {
    int count = 0;
    int last = initial;
    const auto it = m_states.find(name);
    if (it == m_states.end()) return 0;
    for (const int state : it->second) {
      count += state != last;
      last = state;
    }
    return count;
  }

 private:
  void Parse(unsigned char* data, std::size_t size) {
    for (std::size_t offset = 0; size - offset >= sizeof(nlmsghdr);) {
      auto* header = reinterpret_cast<nlmsghdr*>(data + offset);
      const std::size_t length = header->nlmsg_len;
      if (length < sizeof(nlmsghdr) || length > size - offset) return;
      const std::size_t start = offset;
      offset += (length + 3) & ~std::size_t{3};
      if (header->nlmsg_type != RTM_NEWLINK || length < sizeof(nlmsghdr) + sizeof(ifinfomsg)) continue;
      const auto* info = reinterpret_cast<const ifinfomsg*>(data + start + sizeof(nlmsghdr));
      netconnect::backends::LinkFacts facts;
      facts.adminUp = (info->ifi_flags & IFF_UP) != 0;
      std::string name;
      const auto* attr = reinterpret_cast<const unsigned char*>(info) + NLMSG_ALIGN(sizeof(ifinfomsg));
      const auto* end = reinterpret_cast<const unsigned char*>(header) + length;
      while (attr + sizeof(rtattr) <= end) {
        const auto* rta = reinterpret_cast<const rtattr*>(attr);
        if (rta->rta_len < sizeof(rtattr) || attr + rta->rta_len > end) break;
        const auto* payload = attr + RTA_LENGTH(0);
        if (rta->rta_type == IFLA_IFNAME) name = reinterpret_cast<const char*>(payload);
        if (rta->rta_type == IFLA_OPERSTATE) facts.operState = *payload;
        if (rta->rta_type == IFLA_CARRIER) facts.carrier = *payload != 0;
        attr += RTA_ALIGN(rta->rta_len);
      }
      m_states[name].push_back(netconnect::backends::NdisStateOf(facts));
    }
  }
  int m_fd;
  bool m_bound = false;
  bool m_overflowed = false;
  std::map<std::string, std::vector<int>> m_states;
};

}  // namespace netconnect::test
