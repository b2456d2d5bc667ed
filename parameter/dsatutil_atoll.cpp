#include <netconnect/parameter/dsatutil_atoll.h>

#include <array>
#include <cstddef>

namespace {

// One load per character instead of a chain of range tests; 0xFF ends the reading.
constexpr auto kDigitValues = [] {
  std::array<unsigned char, 256> table{};
  table.fill(0xFF);
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 10);
  return table;
}();

}  // namespace

void dsatutil_atoll(std::uint64_t* result, const unsigned char* text, std::uint32_t base) {
  std::uint64_t accumulator = 0;
  if (text != nullptr) {
    for (; *text != 0; ++text) {
      const unsigned char digit = kDigitValues[*text];
      if (digit == 0xFF) break;
      // Unsigned arithmetic: wraps modulo 2^64 by design.
      accumulator = accumulator * base + static_cast<std::uint64_t>(digit);
    }
  }
  if (result != nullptr) *result = accumulator;
}
