#pragma once
// Internal to the parameter family: the local work areas in which text forms are
// built, and the capacity-checked copy behind GetData.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace netconnect::param {

// Integer text forms (at most 20 digits, or a RANGE's 43 characters) fit in 64 bytes.
inline constexpr std::size_t kIntegerArea = 64;
// A REAL's text: 992 digits, sign, point, "e-308" and a NUL fill 1000 bytes.
inline constexpr std::size_t kRealArea = 1000;
inline constexpr int kRealTextDigits = 992;

using IntegerArea = char[kIntegerArea];
using RealArea = char[kRealArea];

// m_nLength counts the characters of a text, and a text may hold more than 2^32 - 1
// of them: saturate rather than wrap, so a non-empty text never yields the empty
// length 0.
constexpr std::uint32_t TextLength(std::size_t size) {
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(size < kMax ? size : kMax);
}

// value as unsigned text in base 10 or 16 (lower-case digits), no sign, no prefix.
// Inline with the base fixed, so ToString forms its text in place and only the
// returned string is built on top.
template <int kBase>
inline std::string_view IntegerText(IntegerArea& area, std::uint64_t value) {
  static_assert(kBase == 10 || kBase == 16);
  // 20 decimal digits at most: to_chars cannot run out of room.
  const auto result = std::to_chars(area, area + kIntegerArea, value, kBase);
  return {area, static_cast<std::size_t>(result.ptr - area)};
}

// value in general floating-point notation with the given number of significant
// digits (1 to kRealTextDigits), the form of printf's "%.*g" in the C locale.
std::string_view RealText(RealArea& area, double value, int significant);

// The text's characters without a NUL; false, writing nothing, when they do not fit.
bool CopyText(std::string_view text, unsigned char* destination, std::uint32_t capacity);

}  // namespace netconnect::param
