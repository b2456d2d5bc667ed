#pragma once
// Hands each event line to every stream client without ever waiting for one: each client
// has a bounded queue of its own, and a client that falls behind by a whole queue is cut
// off (it reconnects and resumes from the history). A bounded history lets a page opened
// late show what came before.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace netconnect::host::serve {

struct HubItem {
  std::uint64_t id;  // from 1, in publishing order
  std::string line;  // one JSON object
};

struct HubLimits {
  std::size_t history = 1000;  // items kept for clients that join later
  std::size_t clients = 8;     // stream clients at a time
  std::size_t queue = 2048;    // items one client may be behind before it is cut off
};

class EventHub {
 public:
  class Subscription;

  explicit EventHub(HubLimits limits = {});
  ~EventHub();
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // Numbers `line`, keeps it in the history and queues it for every client. Never blocks
  // on a client; safe from any thread.
  std::uint64_t Publish(std::string line);
  // A new client that first receives the history after `after`; null when the hub is
  // closed or already serves as many clients as its limits allow.
  std::unique_ptr<Subscription> Subscribe(std::uint64_t after);
  // Ends every subscription: their Next answers nullopt from now on.
  void Close();

  std::size_t Clients() const;
  // How many clients were cut off for falling behind.
  std::uint64_t CutOff() const;
  // Called under the hub's lock with each item's id as it is published (measurements).
  void SetPublishObserver(std::function<void(std::uint64_t)> observer);

 private:
  struct ClientQueue {
    std::deque<HubItem> items;
    bool cutOff = false;
  };
  void Leave(const std::shared_ptr<ClientQueue>& queue);

  const HubLimits m_limits;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_closed = false;
  std::uint64_t m_nextId = 1;
  std::uint64_t m_cutOff = 0;
  std::deque<HubItem> m_history;
  std::vector<std::shared_ptr<ClientQueue>> m_clients;
  std::function<void(std::uint64_t)> m_observer;
};

// One client's place in the hub; leaving is destroying it.
class EventHub::Subscription {
 public:
  Subscription(EventHub& hub, std::shared_ptr<ClientQueue> queue) : m_hub(hub), m_queue(std::move(queue)) {}
  ~Subscription() { m_hub.Leave(m_queue); }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  // The items queued so far, waiting up to `wait` for the first; empty after the wait
  // with nothing new. nullopt: the hub closed or this client was cut off, so it ends.
  std::optional<std::vector<HubItem>> Next(std::chrono::milliseconds wait);

 private:
  EventHub& m_hub;
  std::shared_ptr<ClientQueue> m_queue;
};

}  // namespace netconnect::host::serve
