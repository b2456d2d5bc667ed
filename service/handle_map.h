#pragma once
// The handle table's map from a handle's address to its entry: open addressing with
// linear probing over a power-of-two array of slots kept at most half full, the slot
// picked by a multiplicative hash of the address. A lookup is one probe into one
// array, so it costs the same among ten handles or a million (a tree or a chained hash
// misses cache once per level or per node). A null address is never stored: it marks an
// empty slot. Insertion and removal move entries, so a pointer from Find lasts only
// until the map next changes.

#include <netconnect/netconnect_types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// A saved handle's entry in the handle table.
struct _ST_NETCONNECT_HANDLE {
  NETCONNECT_DATA::_EN_NETCONNECT_HANDLE eHandleType;
  bool bEnumActive;   // set by EnumInitHandle, cleared when a walk reaches the last record
  bool bEnumStarted;  // this walk has positioned its set on the first record
};

namespace netconnect {

class HandleMap {
 public:
  HandleMap() = default;
  HandleMap(const HandleMap&) = delete;
  HandleMap& operator=(const HandleMap&) = delete;

  // The entry of `handle`, or null.
  _ST_NETCONNECT_HANDLE* Find(const void* handle) const noexcept {
    if (m_size == 0 || handle == nullptr) return nullptr;
    for (std::size_t i = Home(handle);; i = (i + 2) & m_mask) {
      // Two slots at a time, the one holding the key picked by arithmetic: at this load
      // many keys lie one slot past their home, and a branch on which slot it is was
      // mispredicted for them, so lookups among ten handles took 1.7 to 4.1 ns by where a
      // process's addresses hashed.
      const std::size_t next = (i + 1) & m_mask;
      const std::size_t inNext = m_slots[next].key == handle ? ~std::size_t{0} : 0;
      const std::size_t at = i ^ ((i ^ next) & inNext);
      if (m_slots[at].key == handle) return &m_slots[at].entry;
      // At most half full: an empty slot ends every probe.
      if ((static_cast<int>(m_slots[i].key == nullptr) | static_cast<int>(m_slots[next].key == nullptr)) != 0) {
        return nullptr;
      }
    }
  }
  // Adds `handle` with `entry` unless it is there already (then false, nothing changes).
  // A failure to allocate throws and leaves the map as it was.
  bool TryEmplace(const void* handle, _ST_NETCONNECT_HANDLE entry);
  // Removes `handle`'s entry; false when there was none.
  bool Erase(const void* handle) noexcept;
  std::size_t Size() const noexcept { return m_size; }

 private:
  struct Slot {
    const void* key = nullptr;
    _ST_NETCONNECT_HANDLE entry{};
  };

  std::size_t Home(const void* key) const noexcept {
    // Fibonacci hashing: the top bits of the product mix every bit of the address.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >> m_shift);
  }
  void Grow();

  static constexpr unsigned kFirstBits = 3;  // eight slots for the first handles

  std::unique_ptr<Slot[]> m_slots;
  std::size_t m_mask = 0;  // capacity - 1
  unsigned m_shift = 64;   // 64 - log2(capacity)
  std::size_t m_size = 0;
};

inline void HandleMap::Grow() {
  const unsigned bits = m_slots ? 64 - m_shift + 1 : kFirstBits;
  const std::size_t capacity = std::size_t{1} << bits;
  auto slots = std::make_unique<Slot[]>(capacity);  // the one step that may throw
  const std::size_t oldCapacity = m_slots ? m_mask + 1 : 0;
  std::swap(m_slots, slots);
  m_mask = capacity - 1;
  m_shift = 64 - bits;
  for (std::size_t i = 0; i < oldCapacity; ++i) {
    if (slots[i].key == nullptr) continue;
    std::size_t j = Home(slots[i].key);
    while (m_slots[j].key != nullptr) j = (j + 1) & m_mask;
    m_slots[j] = slots[i];
  }
}

inline bool HandleMap::TryEmplace(const void* handle, _ST_NETCONNECT_HANDLE entry) {
  if (Find(handle) != nullptr) return false;
  if (!m_slots || (m_size + 1) * 2 > m_mask + 1) Grow();
  std::size_t i = Home(handle);
  while (m_slots[i].key != nullptr) i = (i + 1) & m_mask;
  m_slots[i] = Slot{handle, entry};
  ++m_size;
  return true;
}

inline bool HandleMap::Erase(const void* handle) noexcept {
  if (m_size == 0 || handle == nullptr) return false;
  std::size_t hole = Home(handle);
  while (m_slots[hole].key != handle) {
    if (m_slots[hole].key == nullptr) return false;
    hole = (hole + 1) & m_mask;
  }
  // Backward-shift deletion: every later entry of the probe run whose home does not lie
  // cyclically in (hole, its slot] moves into the hole, so no probe meets a gap early.
  for (std::size_t j = (hole + 1) & m_mask; m_slots[j].key != nullptr; j = (j + 1) & m_mask) {
    const std::size_t home = Home(m_slots[j].key);
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    m_slots[hole] = m_slots[j];
    hole = j;
  }
  m_slots[hole] = Slot{};
  --m_size;
  return true;
}

}  // namespace netconnect
