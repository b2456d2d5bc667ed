#include "backends/ndis/link_monitor.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/socket.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace netconnect::backends {

namespace {

using namespace std::chrono_literals;

// One link message is a few kilobytes; the kernel sends one per datagram.
constexpr std::size_t kDatagramBuffer = std::size_t{64} << 10;
// Enough reads to empty a full 2 MiB queue of the smallest link messages.
constexpr int kDrainLimit = 8192;
constexpr auto kFirstRetry = 50ms;
constexpr auto kLastRetry = 2s;

NetlinkSocket Subscribe() {
  NetlinkSocket sock(nl_socket_alloc());
  if (!sock || nl_connect(sock.get(), NETLINK_ROUTE) != 0) return nullptr;
  // A socket that keeps the default buffer still works; it only overflows sooner.
  (void)RaiseReceiveBuffer(nl_socket_get_fd(sock.get()));
  if (nl_socket_add_memberships(sock.get(), RTNLGRP_LINK, 0) != 0) return nullptr;
  return sock;
}

}  // namespace

bool RaiseReceiveBuffer(int fd) {
  const int size = kMonitorReceiveBuffer;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) == 0) return true;
  return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) == 0;
}

LinkMonitor::LinkMonitor(Handler handler, StatusHandler status)
    : m_handler(std::move(handler)), m_status(std::move(status)), m_buffer(kDatagramBuffer) {
  m_thread = std::thread([this] { Run(); });
}

LinkMonitor::~LinkMonitor() {
  RequestStop();
  if (m_thread.joinable()) {
    if (OnMonitorThread()) {
      m_thread.detach();
      return;  // the thread still reads the wake-up descriptor
    }
    m_thread.join();
  }
  if (m_wakeFd >= 0) close(m_wakeFd);
}

void LinkMonitor::RequestStop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  const std::uint64_t one = 1;
  if (const int fd = m_wakeFd; fd >= 0) (void)!write(fd, &one, sizeof one);
}

bool LinkMonitor::WaitUntilSubscribed() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return m_startState != 0; });
  return m_startState == 1;
}

std::optional<std::vector<LinkInfo>> LinkMonitor::CurrentLinks(std::chrono::milliseconds limit) {
  if (OnMonitorThread()) return std::nullopt;
  const std::uint64_t ticket = m_asked.fetch_add(1) + 1;
  const std::uint64_t one = 1;
  if (const int fd = m_wakeFd; fd >= 0) (void)!write(fd, &one, sizeof one);
  std::unique_lock lock(m_mutex);
  const bool answered = m_changed.wait_for(lock, limit, [&] { return m_startState != 1 || m_answered >= ticket; });
  if (!answered || m_startState != 1 || m_answered < ticket) return std::nullopt;
  return m_table.Links();
}

void LinkMonitor::Publish(int startState, std::uint64_t answered) {
  {
    std::lock_guard lock(m_mutex);
    m_startState = startState;
    m_answered = std::max(m_answered, answered);
  }
  m_changed.notify_all();
}

void LinkMonitor::Pause(std::chrono::milliseconds pause) {
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, pause, [&] { return Stopping(); });
}

void LinkMonitor::Run() {
  auto retry = std::chrono::milliseconds(kFirstRetry);
  bool refused = false;
  // A resubscription reports what changed while it was away; the first dump only learns.
  auto changes = Changes::TakeIn;
  while (!Stopping()) {
    if (m_wakeFd < 0) m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    NetlinkSocket sock = m_wakeFd >= 0 ? Subscribe() : nullptr;
    if (Stopping()) break;
    const int fd = sock ? nl_socket_get_fd(sock.get()) : -1;
    if (fd < 0 || !Resync(fd, changes)) {
      // Told before a waiting registration returns, so its GetLastError already says so.
      if (!refused) m_status(Subscription::Refused);
      refused = true;
      Publish(-1, 0);
      Pause(retry);
      retry = std::min<std::chrono::milliseconds>(retry * 2, kLastRetry);
      continue;
    }
    changes = Changes::Report;
    Publish(1, 0);
    if (refused) m_status(Subscription::Holds);
    refused = false;
    retry = kFirstRetry;
    Follow(fd);
  }
  Publish(2, 0);
}

void LinkMonitor::Follow(int fd) {
  std::uint64_t answered = 0;
  while (!Stopping()) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (Stopping()) return;
    // Taken before reading: every change made before this ticket was asked is queued now.
    const std::uint64_t asked = m_asked.load();
    if (fds[1].revents != 0) {
      std::uint64_t count = 0;
      (void)!read(m_wakeFd, &count, sizeof count);
    }
    // One datagram a wake-up, as the kernel sends them, unless a listing waits for the
    // queue to be empty: a read that would block costs a system call of its own.
    const bool listingWaits = asked > answered;
    const Reads reads = listingWaits ? Reads::UntilEmpty : Reads::One;
    Queue queue = ReadQueued(fd, Datagrams::Apply, reads);
    while (queue == Queue::Overflowed && !Stopping()) {
      queue = Resync(fd, Changes::Report) ? ReadQueued(fd, Datagrams::Apply, reads) : Queue::Failed;
    }
    if (queue == Queue::Failed) break;
    if (listingWaits && queue == Queue::Empty) {
      answered = asked;
      Publish(1, answered);
    }
  }
  // The socket failed: listings dump for themselves until a new subscription holds.
  if (!Stopping()) Publish(-1, 0);
}

LinkMonitor::Queue LinkMonitor::ReadQueued(int fd, Datagrams datagrams, Reads until) {
  const bool apply = datagrams == Datagrams::Apply;
  for (int reads = 0; apply || reads < kDrainLimit; ++reads) {
    if (Stopping()) return Queue::Empty;
    sockaddr_nl from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = recvfrom(fd, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return Queue::Empty;
      if (errno != ENOBUFS) return Queue::Failed;
      if (apply) return Queue::Overflowed;
      continue;  // still overflowing while draining: the dump that follows covers it
    }
    // A process with the right to write to this port is still not the kernel: only the
    // kernel tells what links do.
    if (from.nl_pid != 0) continue;
    const auto size = static_cast<std::size_t>(got);
    if (size > m_buffer.size()) {
      if (apply) return Queue::Overflowed;  // a truncated message is a lost one
      continue;
    }
    if (apply) Apply(m_buffer.data(), size);
    if (until == Reads::One) return Queue::More;
  }
  return Queue::Empty;
}

void LinkMonitor::Apply(unsigned char* data, std::size_t size) {
  constexpr std::size_t kAlign = 4;  // NLMSG_ALIGNTO
  for (std::size_t offset = 0; size - offset >= sizeof(nlmsghdr);) {
    auto* header = reinterpret_cast<nlmsghdr*>(data + offset);
    const std::size_t length = header->nlmsg_len;
    if (length < sizeof(nlmsghdr) || length > size - offset) break;
    offset += std::min(size - offset, (length + kAlign - 1) & ~(kAlign - 1));
    const auto type = header->nlmsg_type;
    const auto link = LinkInfoOfMessage(header);
    if (!link) continue;
    std::lock_guard lock(m_mutex);
    if (type == RTM_DELLINK) {
      m_table.Remove(link->index, m_events);
    } else {
      m_table.Update(*link, m_events);
    }
  }
  Report();
}

bool LinkMonitor::Resync(int fd, Changes changes) {
  if (ReadQueued(fd, Datagrams::Drop) == Queue::Failed) return false;
  auto links = DumpLinks();
  if (!links) return false;
  {
    std::lock_guard lock(m_mutex);
    m_table.Replace(*links, m_events);
  }
  if (changes == Changes::Report) {
    Report();
  } else {
    m_events.clear();
  }
  return true;
}

void LinkMonitor::Report() {
  for (const auto& event : m_events) m_handler(event);
  m_events.clear();
}

}  // namespace netconnect::backends
