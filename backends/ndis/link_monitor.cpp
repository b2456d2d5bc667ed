#include "backends/ndis/link_monitor.h"

#include <linux/rtnetlink.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

namespace netconnect::backends {

namespace {

// nl_msg_parse hands each parsed object here; the object is the message's.
void TakeObject(nl_object* obj, void* out) {
  nl_object_get(obj);
  *static_cast<nl_object**>(out) = obj;
}

}  // namespace

LinkMonitor::LinkMonitor(Handler handler) : m_handler(std::move(handler)) {
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_thread = std::thread([this] { Run(); });
}

LinkMonitor::~LinkMonitor() {
  RequestStop();
  if (m_thread.joinable()) {
    if (OnMonitorThread()) {
      m_thread.detach();
    } else {
      m_thread.join();
    }
  }
  if (m_wakeFd >= 0) close(m_wakeFd);
}

void LinkMonitor::RequestStop() {
  const std::uint64_t one = 1;
  if (m_wakeFd >= 0) (void)!write(m_wakeFd, &one, sizeof one);
}

bool LinkMonitor::WaitUntilSubscribed() {
  std::unique_lock lock(m_startMutex);
  m_started.wait(lock, [&] { return m_startState != 0; });
  return m_startState > 0;
}

void LinkMonitor::Run() {
  NetlinkSocket sock(nl_socket_alloc());
  bool ok = sock != nullptr && m_wakeFd >= 0;
  if (ok) {
    nl_socket_disable_seq_check(sock.get());
    nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_CUSTOM, &LinkMonitor::OnMessage, this);
    ok = nl_connect(sock.get(), NETLINK_ROUTE) == 0 &&
         nl_socket_add_memberships(sock.get(), RTNLGRP_LINK, RTNLGRP_IPV4_IFADDR, RTNLGRP_IPV6_IFADDR, 0) == 0 &&
         nl_socket_set_nonblocking(sock.get()) == 0;
  }
  if (ok) Resync(false);
  {
    std::lock_guard lock(m_startMutex);
    m_startState = ok ? 1 : -1;
  }
  m_started.notify_all();
  if (!ok) return;
  for (;;) {
    pollfd fds[2] = {{nl_socket_get_fd(sock.get()), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0) return;
    const int err = nl_recvmsgs_default(sock.get());
    // A full receive buffer lost events: learn the links again and report what changed.
    if (err == -NLE_NOMEM || err == -NLE_MSG_OVERFLOW) Resync(true);
  }
}

void LinkMonitor::Resync(bool report) {
  auto links = DumpLinks();
  if (!links) return;
  std::map<int, LinkInfo> now;
  for (auto& link : *links) now[link.index] = link;
  if (report) {
    for (const auto& [index, old] : m_known) {
      if (now.count(index) == 0) m_handler({LinkEvent::Kind::Removed, old});
    }
    for (const auto& [index, link] : now) {
      m_handler({m_known.count(index) ? LinkEvent::Kind::Changed : LinkEvent::Kind::Added, link});
    }
  }
  m_known = std::move(now);
}

int LinkMonitor::OnMessage(nl_msg* msg, void* self) {
  static_cast<LinkMonitor*>(self)->Handle(msg);
  return NL_OK;
}

void LinkMonitor::Handle(nl_msg* msg) {
  const int type = nlmsg_hdr(msg)->nlmsg_type;
  nl_object* obj = nullptr;
  if (nl_msg_parse(msg, &TakeObject, &obj) < 0 || obj == nullptr) return;
  std::unique_ptr<nl_object, void (*)(nl_object*)> hold(obj, nl_object_put);
  if (type == RTM_NEWLINK || type == RTM_DELLINK) {
    LinkInfo link = LinkInfoOf(reinterpret_cast<rtnl_link*>(obj));
    const bool known = m_known.count(link.index) != 0;
    if (type == RTM_DELLINK) {
      if (!known) return;
      link.state = 0;
      m_known.erase(link.index);
      m_handler({LinkEvent::Kind::Removed, link});
      return;
    }
    m_known[link.index] = link;
    m_handler({known ? LinkEvent::Kind::Changed : LinkEvent::Kind::Added, link});
  } else if (type == RTM_NEWADDR || type == RTM_DELADDR) {
    auto it = m_known.find(rtnl_addr_get_ifindex(reinterpret_cast<rtnl_addr*>(obj)));
    if (it != m_known.end()) m_handler({LinkEvent::Kind::Changed, it->second});
  }
}

}  // namespace netconnect::backends
