#pragma once
// The sinks of one back-end, delivered to by the rule every back-end follows: no lock
// of the back-end is held while a sink is called; the calls in flight are tracked per
// sink; Remove takes the sink out and then waits only for calls to it that are running
// on other threads, never for one on its own thread (a sink may leave from inside its
// own call). So once Remove returns, the sink is never called again, and a sink that
// changes registrations from inside a call cannot deadlock against another reporter.
//
// A sink added while a report walks is first told the next report; one removed during
// a walk is not called later in it.

#include <netconnect/netconnect_interfaces.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace netconnect::backends {

class SinkRegistry {
 public:
  // False for null and for a sink already registered (it is still told each event once).
  bool Add(INetConnectEvent* sink) {
    if (sink == nullptr) return false;
    std::lock_guard lock(m_mutex);
    if (Find(sink) != m_entries.end()) return false;
    m_entries.push_back(std::make_shared<Entry>(Entry{sink, false, {}}));
    return true;
  }

  // False when the sink was not registered. Returns once no call to it runs on another thread.
  bool Remove(INetConnectEvent* sink) {
    std::unique_lock lock(m_mutex);
    auto it = Find(sink);
    if (it == m_entries.end()) return false;
    const std::shared_ptr<Entry> entry = *it;
    m_entries.erase(it);
    entry->removed = true;
    const auto self = std::this_thread::get_id();
    m_callDone.wait(lock, [&] {
      return std::all_of(entry->callers.begin(), entry->callers.end(), [&](auto id) { return id == self; });
    });
    return true;
  }

  std::size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
  }

  // Calls `call(sink)` for every sink registered now, with no lock held during the call.
  // An exception out of a sink is its own fault and stops nothing.
  template <typename Call>
  void ForEach(Call&& call) {
    std::vector<std::shared_ptr<Entry>> entries;
    {
      std::lock_guard lock(m_mutex);
      entries = m_entries;
    }
    const auto self = std::this_thread::get_id();
    for (const auto& entry : entries) {
      {
        std::lock_guard lock(m_mutex);
        if (entry->removed) continue;
        entry->callers.push_back(self);
      }
      try {
        call(entry->sink);
      } catch (...) {
      }
      std::lock_guard lock(m_mutex);
      entry->callers.erase(std::find(entry->callers.begin(), entry->callers.end(), self));
      m_callDone.notify_all();
    }
  }

 private:
  struct Entry {
    INetConnectEvent* sink;
    bool removed;
    std::vector<std::thread::id> callers;  // one element per call in flight
  };
  std::vector<std::shared_ptr<Entry>>::iterator Find(INetConnectEvent* sink) {
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->sink == sink; });
  }

  mutable std::mutex m_mutex;
  std::condition_variable m_callDone;
  std::vector<std::shared_ptr<Entry>> m_entries;
};

}  // namespace netconnect::backends
