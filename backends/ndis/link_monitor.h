#pragma once
// A thread subscribed to the kernel's link group. It learns the links present when it
// starts (subscribing first, so nothing falls between), then hands every real change to
// its handler, in the kernel's order, on its own thread (see link_table.h for what
// counts as one). Address messages are not subscribed to: they never change a state.
//
// When the receive buffer overflowed, the datagrams still queued are older than
// anything a dump would show, so they are read and dropped first; then the links are
// dumped and only what differs from the state held is reported.
//
// A subscription netlink refuses is told to the status handler (Refused) and retried with
// a growing pause; the handler hears Holds when a retry succeeds after a refusal.
//
// Stop is prompt: the thread waits on the netlink socket and a wake-up descriptor.
// The handlers run with no lock of the monitor held.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "backends/ndis/link_table.h"

namespace netconnect::backends {

// The receive buffer a monitoring socket asks for: past net.core.rmem_max with
// SO_RCVBUFFORCE where the process has CAP_NET_ADMIN, else as far as SO_RCVBUF may go.
constexpr int kMonitorReceiveBuffer = 1 << 20;
bool RaiseReceiveBuffer(int fd);

// What the status handler hears of the subscription.
enum class Subscription { Refused, Holds };

class LinkMonitor {
 public:
  using Handler = std::function<void(const LinkEvent&)>;
  using StatusHandler = std::function<void(Subscription)>;
  LinkMonitor(Handler handler, StatusHandler status);
  // Stops and joins, unless called on the monitor's own thread (then it only stops it).
  ~LinkMonitor();
  LinkMonitor(const LinkMonitor&) = delete;
  LinkMonitor& operator=(const LinkMonitor&) = delete;

  // Asks the thread to end after the event it is handling; never waits.
  void RequestStop();
  bool OnMonitorThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
  // Whether the first attempt subscribed (false when netlink refused it; retries go on).
  bool WaitUntilSubscribed();
  // The links as held once every message queued when asked has been applied: the same
  // answer as a dump made now. nullopt when the thread is not subscribed, has ended, is
  // the caller, or does not catch up within `limit` (a sink holding it up).
  std::optional<std::vector<LinkInfo>> CurrentLinks(std::chrono::milliseconds limit);

 private:
  enum class Queue { Empty, More, Overflowed, Failed };
  // What a read does with the datagrams it takes: applies them, or drops them as older
  // than the dump that follows.
  enum class Datagrams { Apply, Drop };
  // How far a read goes: until the socket would block, or one datagram (answering More).
  enum class Reads { UntilEmpty, One };
  // What a resync does with what its dump shows changed: reports it, or only takes it in
  // (the first dump, which is no change).
  enum class Changes { Report, TakeIn };
  void Run();
  // Reports changes until stopped or the socket fails.
  void Follow(int fd);
  Queue ReadQueued(int fd, Datagrams datagrams, Reads until = Reads::UntilEmpty);
  void Apply(unsigned char* data, std::size_t size);
  // Drops what is queued, dumps, and takes in what differs from the state held.
  bool Resync(int fd, Changes changes);
  void Report();
  void Publish(int startState, std::uint64_t answered);
  bool Stopping() const { return m_stop.load(std::memory_order_relaxed); }
  // Sleeps before a retry unless asked to stop.
  void Pause(std::chrono::milliseconds pause);

  Handler m_handler;
  StatusHandler m_status;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_wakeFd{-1};  // made by the thread (and made again after a refusal)
  std::vector<unsigned char> m_buffer;
  std::vector<LinkEvent> m_events;  // reported after each datagram; the monitor thread's only

  mutable std::mutex m_mutex;  // guards what follows
  std::condition_variable m_changed;
  LinkTable m_table;
  int m_startState = 0;  // 0 starting, 1 subscribed, -1 refused, 2 ended
  std::uint64_t m_answered = 0;
  std::atomic<std::uint64_t> m_asked{0};
  std::thread m_thread;
};

}  // namespace netconnect::backends
