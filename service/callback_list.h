#pragma once
// A list of plain callbacks that may be changed from inside a walk over it.
//
// Policy while a walk (ForEach) is running, also in walks nested inside it:
//  - Removal marks the entry instead of erasing it, so a removed entry is not called
//    later in that walk, and no index the walk holds ever moves. Marked entries are
//    erased once the outermost walk ends, keeping the order of the others.
//  - An entry added during a walk is not called by that walk ("existing only"): the walk
//    stops at the length the list had when it began. It is first called by the next
//    walk, including one nested inside the current walk.
//  - Otherwise the list is a plain sequence: entries in order of addition, the same
//    value as often as it was added, removal takes the first live entry equal to it.
//
// The list is not thread-safe by itself: its owner makes every call under one lock held
// for the whole walk. That lock must be recursive for callbacks to change the list they
// are called from; marking is what keeps the walk sound when they do.
//
// A walk allocates nothing; adding may allocate, removing and compacting do not.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace netconnect {

// T is a pointer-like value whose default value is never a valid entry (callers refuse
// null); that value marks removed entries.
template <typename T>
class CallbackList {
 public:
  // Appends `value` (not the marker). May throw std::bad_alloc, leaving the list unchanged.
  void Add(T value) { m_entries.push_back(value); }

  // Removes the first live entry equal to `value`; false when there is none.
  bool RemoveFirst(T value) {
    const auto it = std::find(m_entries.begin(), m_entries.end(), value);
    if (it == m_entries.end()) return false;
    if (m_walkDepth > 0) {
      *it = T{};
      m_hasMarks = true;
    } else {
      m_entries.erase(it);
    }
    return true;
  }

  // Removes every entry; during a walk they are marked, so the walk calls none of them
  // after this. Allocates nothing.
  void RemoveAll() noexcept {
    if (m_walkDepth > 0) {
      std::fill(m_entries.begin(), m_entries.end(), T{});
      m_hasMarks = !m_entries.empty();
    } else {
      m_entries.clear();
    }
  }

  // Calls `call(entry)` for each live entry that was in the list when the walk began.
  // An exception out of `call` ends the walk and still compacts when it was the outermost.
  template <typename Call>
  void ForEach(Call&& call) {
    WalkScope scope(*this);
    const std::size_t end = m_entries.size();
    for (std::size_t i = 0; i < end; ++i) {
      // Re-read by index on every step: `call` may append and so move the storage.
      const T entry = m_entries[i];
      if (entry != T{}) call(entry);
    }
  }

  // Live entries only; for inspection outside a walk.
  std::size_t Size() const {
    return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(), [](T e) { return e != T{}; }));
  }
  bool Walking() const { return m_walkDepth > 0; }
  // Live entries in order; allocates, so not for the event path.
  std::vector<T> Entries() const {
    std::vector<T> live;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(live), [](T e) { return e != T{}; });
    return live;
  }

 private:
  class WalkScope {
   public:
    explicit WalkScope(CallbackList& list) : m_list(list) { ++m_list.m_walkDepth; }
    ~WalkScope() {
      if (--m_list.m_walkDepth == 0 && m_list.m_hasMarks) [[unlikely]]
        m_list.Compact();
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

   private:
    CallbackList& m_list;
  };

  // Out of line and cold: only a walk during which entries were removed gets here, and
  // keeping it out of ForEach lets the walk's end inline to a decrement and a test.
  [[gnu::noinline, gnu::cold]] void Compact() noexcept {
    std::erase(m_entries, T{});
    m_hasMarks = false;
  }

  std::vector<T> m_entries;
  std::size_t m_walkDepth = 0;
  bool m_hasMarks = false;
};

}  // namespace netconnect
