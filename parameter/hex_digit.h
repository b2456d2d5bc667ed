#pragma once
// The one reader of hexadecimal digits: "0"-"9" count 0-9, "A"-"F" and "a"-"f" count
// 10-15, every other byte (NUL included) is kNotHexDigit. A table, so a reading loop
// pays one load per character and tests the end of its text and a stray character
// with the same comparison.

#include <array>
#include <cstddef>
#include <cstdint>

namespace netconnect::param {

inline constexpr std::uint8_t kNotHexDigit = 0xFF;

inline constexpr std::array<std::uint8_t, 256> kHexDigitValues = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotHexDigit);
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  return table;
}();

// The digit's value 0-15, or kNotHexDigit.
constexpr std::uint8_t HexDigitValue(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }
constexpr std::uint8_t HexDigitValue(unsigned char c) { return kHexDigitValues[c]; }

}  // namespace netconnect::param
