#pragma once
// Internal to the parameter family: the local work areas in which text forms are
// built, and the capacity-checked copy behind GetData.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
inline std::string_view IntegerText(IntegerArea& area, std::uint64_t value);

// The eight hexadecimal digits of a 32-bit half as eight bytes in memory order, without
// a branch or a load per digit: spread the nibbles one to a byte, then add "0", and 39
// more to those above 9 (so 10 becomes "a").
inline std::uint64_t HexDigitBytes(std::uint32_t half) {
  std::uint64_t x = half;
  x = (x | x << 16) & 0x0000FFFF0000FFFFu;
  x = (x | x << 8) & 0x00FF00FF00FF00FFu;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;
  const std::uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
  x += 0x3030303030303030u + letters * 39;
  // The most significant digit is in the highest byte; the text wants it first.
  if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
  return x;
}

template <>
inline std::string_view IntegerText<16>(IntegerArea& area, std::uint64_t value) {
  const std::uint64_t high = HexDigitBytes(static_cast<std::uint32_t>(value >> 32));
  const std::uint64_t low = HexDigitBytes(static_cast<std::uint32_t>(value));
  std::memcpy(area, &high, sizeof high);
  std::memcpy(area + sizeof high, &low, sizeof low);
  // All 16 digits are written; the text is the last of them, from the first non-zero.
  const std::size_t digits = value == 0 ? 1 : (static_cast<std::size_t>(std::bit_width(value)) + 3) / 4;
  return {area + 16 - digits, digits};
}

// The eight decimal digits of n < 10^8, leading zeros included, as eight bytes in
// memory order holding the digit values 0-9: both halves of four digits are split into
// hundreds and then tens in parallel, with multiplications in place of divisions.
inline std::uint64_t DecimalDigitValues(std::uint32_t n) {
  const std::uint64_t merged = (n / 10000) | std::uint64_t{n % 10000} << 32;
  const std::uint64_t top = ((merged * 10486) >> 20) & 0x0000007F0000007Fu;  // / 100
  const std::uint64_t hundreds = ((merged - 100 * top) << 16) + top;
  std::uint64_t tens = ((hundreds * 103) >> 10) & 0x000F000F000F000Fu;  // / 10
  tens += (hundreds - 10 * tens) << 8;
  if constexpr (std::endian::native == std::endian::big) tens = __builtin_bswap64(tens);
  return tens;
}

// Stores a chunk of eight digits as text.
inline void StoreDecimalChunk(char* out, std::uint64_t digitValues) {
  const std::uint64_t text = digitValues + 0x3030303030303030u;
  std::memcpy(out, &text, sizeof text);
}

// How many of a chunk's digits, in memory order, are leading zeros (7 at most: a zero
// value keeps its last digit).
inline std::size_t LeadingZeroDigits(std::uint64_t digitValues) {
  if (digitValues == 0) return 7;
  const int bits =
      std::endian::native == std::endian::little ? std::countr_zero(digitValues) : std::countl_zero(digitValues);
  return static_cast<std::size_t>(bits) / 8;
}

template <>
inline std::string_view IntegerText<10>(IntegerArea& area, std::uint64_t value) {
  constexpr std::uint64_t kChunk = 100000000;  // eight digits
  // One, two or three chunks of eight digits; the text starts at the first chunk's first
  // significant digit.
  if (value < kChunk) {
    const std::uint64_t digits = DecimalDigitValues(static_cast<std::uint32_t>(value));
    StoreDecimalChunk(area, digits);
    const std::size_t lead = LeadingZeroDigits(digits);
    return {area + lead, 8 - lead};
  }
  std::uint64_t first = value / kChunk;
  std::size_t chunks = 2;
  if (first >= kChunk) {
    StoreDecimalChunk(area + 16, DecimalDigitValues(static_cast<std::uint32_t>(value % kChunk)));
    value = first;
    first = value / kChunk;
    chunks = 3;
  }
  const std::uint64_t leading = DecimalDigitValues(static_cast<std::uint32_t>(first));
  StoreDecimalChunk(area, leading);
  StoreDecimalChunk(area + 8, DecimalDigitValues(static_cast<std::uint32_t>(value % kChunk)));
  const std::size_t lead = LeadingZeroDigits(leading);
  return {area + lead, 8 * chunks - lead};
}

// value in general floating-point notation with the given number of significant
// digits (1 to kRealTextDigits), the form of printf's "%.*g" in the C locale.
std::string_view RealText(RealArea& area, double value, int significant);

// The text's characters without a NUL; false, writing nothing, when they do not fit.
bool CopyText(std::string_view text, unsigned char* destination, std::uint32_t capacity);

}  // namespace netconnect::param
