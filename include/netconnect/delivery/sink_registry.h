#pragma once
// The sinks a back-end reports to, delivered by the rule every back-end follows
// (docs/backend-delivery-rule.md):
//
//  - No lock is held while a sink runs, so a sink may register and unregister sinks,
//    itself included, on this registry or any other, while other back-ends deliver at
//    the same moment.
//  - Calls in flight are counted per sink and thread. Unregister removes the sink (no new
//    call to it starts) and then waits until no call to it is running on another thread,
//    so once it returns the sink is never called again and may be destroyed.
//  - A thread that is itself inside a delivery (of any registry in the process) never
//    waits: the thread it would wait for may be waiting for it, or for a lock it holds.
//    Such an Unregister only guarantees that no new call starts; calls that other
//    threads had already begun may still be running when it returns.
//  - So a sink that left from inside its call is freed by a thread outside any delivery
//    (the host's), which unregisters it once more first: that Unregister answers false
//    and still waits for the calls in flight.
//
// A delivery sees the sinks registered when it began: one removed meanwhile is skipped,
// one added meanwhile first hears the next delivery. The registry must outlive every
// delivery through it: stop the threads that deliver before destroying it.

#include <netconnect/delivery/delivery_depth.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace netconnect::platform {

template <typename Sink>
class SinkRegistry {
 public:
  SinkRegistry() = default;
  SinkRegistry(const SinkRegistry&) = delete;
  SinkRegistry& operator=(const SinkRegistry&) = delete;

  // Adds `sink`; false for null or a sink already registered (each sink hears an event once).
  bool Register(Sink* sink) {
    if (sink == nullptr) return false;
    std::lock_guard lock(m_mutex);
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end()) return false;
    m_sinks.push_back(sink);
    return true;
  }

  // Removes `sink` and waits for its calls on other threads (see above); false when it
  // was not registered. A sink removed earlier (by itself, from inside its call) is
  // waited for all the same: this is how the host's thread learns that the calls other
  // back-ends had begun are over before it frees the sink.
  bool Unregister(Sink* sink) {
    std::unique_lock lock(m_mutex);
    const auto it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    const bool registered = it != m_sinks.end();
    if (registered) m_sinks.erase(it);
    if (!ThisThreadIsDelivering()) {
      const auto self = std::this_thread::get_id();
      m_callEnded.wait(lock, [&] {
        return std::none_of(m_inFlight.begin(), m_inFlight.end(),
                            [&](const InFlight& call) { return call.sink == sink && call.thread != self; });
      });
    }
    return registered;
  }

  // Calls `call(sink)` for each sink registered now and still registered when its turn
  // comes, in registration order, with no lock held. An exception out of `call` ends the
  // delivery and passes to the caller. Returns how many sinks were called.
  template <typename Call>
  std::size_t Deliver(Call&& call) {
    std::vector<Sink*> sinks;
    {
      std::lock_guard lock(m_mutex);
      sinks = m_sinks;
    }
    DeliveryScope delivering;
    std::size_t called = 0;
    for (Sink* sink : sinks) {
      if (!Begin(sink)) continue;
      CallInFlight inFlight(*this, sink);
      call(sink);
      ++called;
    }
    return called;
  }

  std::size_t Size() const {
    std::lock_guard lock(m_mutex);
    return m_sinks.size();
  }
  bool Contains(Sink* sink) const {
    std::lock_guard lock(m_mutex);
    return std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end();
  }

 private:
  struct InFlight {
    Sink* sink;
    std::thread::id thread;
  };

  // Counts the call in flight, unless the sink has been removed since the delivery began.
  bool Begin(Sink* sink) {
    std::lock_guard lock(m_mutex);
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) return false;
    m_inFlight.push_back({sink, std::this_thread::get_id()});
    return true;
  }

  // Ends the count of one call, also when the sink throws, and wakes the waiters.
  class CallInFlight {
   public:
    CallInFlight(SinkRegistry& registry, Sink* sink) : m_registry(registry), m_sink(sink) {}
    ~CallInFlight() {
      std::lock_guard lock(m_registry.m_mutex);
      auto& calls = m_registry.m_inFlight;
      const auto self = std::this_thread::get_id();
      // The latest entry of this thread: nested deliveries end innermost first.
      const auto it = std::find_if(calls.rbegin(), calls.rend(),
                                   [&](const InFlight& call) { return call.sink == m_sink && call.thread == self; });
      if (it != calls.rend()) calls.erase(std::next(it).base());
      m_registry.m_callEnded.notify_all();
    }
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;

   private:
    SinkRegistry& m_registry;
    Sink* m_sink;
  };

  mutable std::mutex m_mutex;
  std::condition_variable m_callEnded;
  std::vector<Sink*> m_sinks;
  std::vector<InFlight> m_inFlight;
};

}  // namespace netconnect::platform
