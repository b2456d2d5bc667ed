#pragma once
// Reads where a virtual operation sits in its class's table of operations.
// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte
// offset of its slot; a non-virtual one holds the function's address (even).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace netconnect::test {

template <typename Pmf>
std::ptrdiff_t VtableSlot(Pmf pmf) {
  static_assert(sizeof(Pmf) == 2 * sizeof(std::uintptr_t), "Itanium member-function pointer expected");
  std::uintptr_t words[2];
  std::memcpy(words, &pmf, sizeof words);
  if ((words[0] & 1u) == 0) return -1;  // not virtual
  return static_cast<std::ptrdiff_t>((words[0] - 1) / sizeof(void*));
}

struct SlotCase {
  const char* operation;
  std::ptrdiff_t actual;
  std::ptrdiff_t expected;  // 0-based slot; a virtual destructor takes two slots
};

}  // namespace netconnect::test
