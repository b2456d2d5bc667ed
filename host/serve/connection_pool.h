#pragma once
// The open connections, at most a fixed number: when one more arrives at the limit, the
// one idle the longest (waiting for a request, or part way through its head) is closed
// to make room. Connections at work (a request that passed the checks, a stream) are
// never closed for room, so whoever holds the token keeps their place. One thread only.

#include <cstddef>
#include <list>
#include <memory>

namespace netconnect::host::serve {

class ConnectionPool {
 public:
  class Member {
   public:
    virtual ~Member() = default;
    // Closes the connection to make room; the pool has already let it go.
    virtual void Evict() = 0;
  };

  explicit ConnectionPool(std::size_t capacity);

  // Makes room for one more and takes `member` in, idle. False, and `member` stays out,
  // when the pool is full of connections at work.
  bool Join(const std::shared_ptr<Member>& member);
  // At work from now on; or idle again, as the newest idle one.
  void Busy(const Member* member);
  void Idle(const Member* member);
  // Gone by itself; nothing when already gone.
  void Leave(const Member* member);
  // Evicts every member (on stop).
  void EvictAll();

  std::size_t Size() const { return m_members.size(); }

 private:
  struct Entry {
    std::weak_ptr<Member> member;
    const Member* key;
    bool busy = false;
  };
  std::list<Entry>::iterator Find(const Member* member);

  const std::size_t m_capacity;
  std::list<Entry> m_members;  // idle ones in the order they became idle, oldest first
};

}  // namespace netconnect::host::serve
