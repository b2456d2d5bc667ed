#pragma once
// How every CGlobalFunction operation hands text to a caller's buffer.
#include <algorithm>
#include <climits>
#include <cstddef>

namespace netconnect::common {

inline int ClampToInt(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// Null buffer: the text's length in elements, without terminator (the sizing call).
// Otherwise at most `size` elements are written, cut without notice (possibly inside
// a character), followed by a terminator when there is room for one; the answer is
// the count of text elements written.
template <typename Text, typename Char>
int CopyOut(const Text& text, Char* buffer, int size) {
  if (buffer == nullptr) return ClampToInt(text.size());
  if (size <= 0) return 0;
  const std::size_t room = static_cast<std::size_t>(size);
  const std::size_t n = std::min(text.size(), room);
  std::copy_n(text.data(), n, buffer);
  if (n < room) buffer[n] = Char{};
  return ClampToInt(n);
}

}  // namespace netconnect::common
