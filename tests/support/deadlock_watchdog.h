#pragma once
// Ends the test program with a message when a scope takes far longer than it could
// without a deadlock, so a deadlock fails the run instead of hanging it. The limit is a
// bound, not a timing assertion: it is generous enough for sanitizers on a slow machine.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace netconnect::test {

class DeadlockWatchdog {
 public:
  explicit DeadlockWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
      : m_what(std::move(what)), m_thread([this, limit] { Watch(limit); }) {}
  ~DeadlockWatchdog() {
    {
      std::lock_guard lock(m_mutex);
      m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  DeadlockWatchdog(const DeadlockWatchdog&) = delete;
  DeadlockWatchdog& operator=(const DeadlockWatchdog&) = delete;

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, limit, [this] { return m_done; })) return;
    std::fprintf(stderr, "DEADLOCK: %s did not finish within %lld s\n", m_what.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(86);
  }

  std::string m_what;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_done = false;
  std::thread m_thread;
};

}  // namespace netconnect::test
