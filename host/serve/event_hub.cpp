/*
 * Fans published lines out to bounded queues, one per subscription, and keeps recent lines for
 * those who join later. Publish fills the queues and wakes the waiting subscriptions; each then
 * takes its own batch in Next. One mutex guards queues, history and counters. The hub must outlive
 * its subscriptions, whose destructors lock that mutex.
 */
#include "host/serve/event_hub.h"

#include <algorithm>

namespace netconnect::host::serve {

EventHub::EventHub(HubLimits limits) : m_limits(limits) {}

EventHub::~EventHub() { Close(); }

std::uint64_t EventHub::Publish(std::string line) {
  std::lock_guard lock(m_mutex);
  const std::uint64_t id = m_nextId++;
  // Runs with m_mutex held, so an observer that calls back into the hub would deadlock.
  if (m_observer) m_observer(id);
  for (const auto& client : m_clients) {
    if (client->cutOff) continue;
    if (client->items.size() >= m_limits.queue) {
      // Its connection is too slow or gone: waiting for it would hold up everyone else.
      client->cutOff = true;
      // The client stays in m_clients, and counts against the limit, until its Subscription is
      // destroyed.
      client->items.clear();
      ++m_cutOff;
      continue;
    }
    client->items.push_back({id, line});
  }
  m_history.push_back({id, std::move(line)});
  while (m_history.size() > m_limits.history) m_history.pop_front();
  m_changed.notify_all();
  return id;
}

std::unique_ptr<EventHub::Subscription> EventHub::Subscribe(std::uint64_t after) {
  std::lock_guard lock(m_mutex);
  if (m_closed || m_clients.size() >= m_limits.clients) return nullptr;
  auto queue = std::make_shared<ClientQueue>();
  // With after = 5 and a history of 3 to 8, the queue starts with 6, 7 and 8. The lock is held
  // until the client has joined, so no line published meanwhile is missed or queued twice.
  for (const auto& item : m_history) {
    if (item.id > after) queue->items.push_back(item);
  }
  while (queue->items.size() > m_limits.queue) queue->items.pop_front();
  m_clients.push_back(queue);
  return std::make_unique<Subscription>(*this, std::move(queue));
}

void EventHub::Close() {
  std::lock_guard lock(m_mutex);
  m_closed = true;
  m_changed.notify_all();
}

std::size_t EventHub::Clients() const {
  std::lock_guard lock(m_mutex);
  return m_clients.size();
}

std::uint64_t EventHub::CutOff() const {
  std::lock_guard lock(m_mutex);
  return m_cutOff;
}

void EventHub::SetPublishObserver(std::function<void(std::uint64_t)> observer) {
  std::lock_guard lock(m_mutex);
  m_observer = std::move(observer);
}

void EventHub::Leave(const std::shared_ptr<ClientQueue>& queue) {
  std::lock_guard lock(m_mutex);
  m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), queue), m_clients.end());
}

std::optional<std::vector<HubItem>> EventHub::Subscription::Next(std::chrono::milliseconds wait) {
  std::unique_lock lock(m_hub.m_mutex);
  m_hub.m_changed.wait_for(lock, wait, [&] { return m_hub.m_closed || m_queue->cutOff || !m_queue->items.empty(); });
  // Closing or a cut-off wins over queued items, which are then not delivered.
  if (m_hub.m_closed || m_queue->cutOff) return std::nullopt;
  std::vector<HubItem> items(std::make_move_iterator(m_queue->items.begin()),
                             std::make_move_iterator(m_queue->items.end()));
  m_queue->items.clear();
  return items;
}

}  // namespace netconnect::host::serve
