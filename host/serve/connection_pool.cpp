/*
 * Keeps connections in a list whose order decides who goes first when room is needed. Join and
 * Idle put a connection at the back and Busy only marks it in place, so the first entry not busy
 * has been idle the longest. The pool holds weak pointers and keeps no connection alive.
 */
#include "host/serve/connection_pool.h"

#include <algorithm>

namespace netconnect::host::serve {

ConnectionPool::ConnectionPool(std::size_t capacity) : m_capacity(capacity) {}

std::list<ConnectionPool::Entry>::iterator ConnectionPool::Find(const Member* member) {
  return std::find_if(m_members.begin(), m_members.end(), [member](const Entry& e) { return e.key == member; });
}

bool ConnectionPool::Join(const std::shared_ptr<Member>& member) {
  if (m_members.size() >= m_capacity) {
    const auto oldest = std::find_if(m_members.begin(), m_members.end(), [](const Entry& e) { return !e.busy; });
    if (oldest == m_members.end()) return false;
    const std::shared_ptr<Member> evicted = oldest->member.lock();
    // Erased before Evict, so a Leave called from there finds nothing to remove.
    m_members.erase(oldest);
    if (evicted) evicted->Evict();
  }
  m_members.push_back({member, member.get()});
  return true;
}

void ConnectionPool::Busy(const Member* member) {
  const auto found = Find(member);
  if (found != m_members.end()) found->busy = true;
}

void ConnectionPool::Idle(const Member* member) {
  const auto found = Find(member);
  if (found == m_members.end()) return;
  found->busy = false;
  m_members.splice(m_members.end(), m_members, found);
}

void ConnectionPool::Leave(const Member* member) {
  const auto found = Find(member);
  if (found != m_members.end()) m_members.erase(found);
}

void ConnectionPool::EvictAll() {
  std::list<Entry> members;
  // A Leave called from Evict would change the list under this loop, so the entries are moved out
  // first.
  members.swap(m_members);
  for (const Entry& entry : members) {
    if (const auto member = entry.member.lock()) member->Evict();
  }
}

}  // namespace netconnect::host::serve
