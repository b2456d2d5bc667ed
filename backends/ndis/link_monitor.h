#pragma once
// A thread subscribed to the kernel's link and address groups. It learns the links
// present when it starts (subscribing first, so nothing falls between), then hands
// every change to its handler, in the kernel's order, on its own thread:
// an unknown link as Added, a deleted one as Removed, anything else as Changed
// (address changes as Changed of the link that carries the address).
//
// Stop is prompt: the thread waits on the netlink socket and a wake-up descriptor.
// The handler runs with no lock of the monitor held.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "backends/ndis/netlink_links.h"

struct nl_msg;
struct nl_sock;

namespace netconnect::backends {

struct LinkEvent {
  enum class Kind { Added, Changed, Removed };
  Kind kind;
  LinkInfo link;
};

class LinkMonitor {
 public:
  using Handler = std::function<void(const LinkEvent&)>;
  explicit LinkMonitor(Handler handler);
  // Stops and joins, unless called on the monitor's own thread (then it only stops it).
  ~LinkMonitor();
  LinkMonitor(const LinkMonitor&) = delete;
  LinkMonitor& operator=(const LinkMonitor&) = delete;

  // Asks the thread to end after the event it is handling; never waits.
  void RequestStop();
  bool OnMonitorThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
  // Whether the subscription was made (false when netlink refused it; the thread then ends).
  bool WaitUntilSubscribed();

 private:
  void Run();
  // Learns the links afresh; with `report`, hands on what changed since the last look.
  void Resync(bool report);
  static int OnMessage(nl_msg* msg, void* self);
  void Handle(nl_msg* msg);

  Handler m_handler;
  int m_wakeFd = -1;
  std::map<int, LinkInfo> m_known;  // by ifindex; only the monitor thread touches it
  std::mutex m_startMutex;
  std::condition_variable m_started;
  int m_startState = 0;  // 0 starting, 1 subscribed, -1 failed
  std::thread m_thread;
};

}  // namespace netconnect::backends
