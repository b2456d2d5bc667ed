#include <netconnect/parameter/dsatutil_atoll.h>

#include "parameter/hex_digit.h"

namespace {

using netconnect::param::HexDigitValue;
using netconnect::param::kNotHexDigit;

// Horner's rule modulo 2^64. The NUL maps to kNotHexDigit, so one test ends the reading
// at the end of the text and at a stray character alike. The two common bases are known
// at compile time, which turns the multiplications into shifts and adds; kBase 0 takes
// the base given.
template <std::uint64_t kBase>
std::uint64_t Accumulate(const unsigned char* text, std::uint64_t given) {
  const std::uint64_t base = kBase != 0 ? kBase : given;
  std::uint64_t accumulator = 0;
  if constexpr (kBase == 10) {
    // acc * 10 + d is two address computations: one digit a step is the shortest chain.
    for (std::uint8_t digit; (digit = HexDigitValue(*text)) != kNotHexDigit; ++text) {
      accumulator = accumulator * base + digit;
    }
  } else {
    // Two digits a step: acc * base^2 + (d0 * base + d1) is the same number modulo 2^64
    // and halves the chain of dependent operations on acc. The second character is only
    // read after a first that is a digit, so never past the NUL.
    const std::uint64_t baseSquared = base * base;
    for (;; text += 2) {
      const std::uint8_t first = HexDigitValue(text[0]);
      if (first == kNotHexDigit) break;
      const std::uint8_t second = HexDigitValue(text[1]);
      if (second == kNotHexDigit) return accumulator * base + first;
      accumulator = accumulator * baseSquared + (first * base + second);
    }
  }
  return accumulator;
}

}  // namespace

void dsatutil_atoll(std::uint64_t* result, const unsigned char* text, std::uint32_t base) {
  std::uint64_t accumulator = 0;
  if (text != nullptr) {
    switch (base) {
      case 16:
        accumulator = Accumulate<16>(text, base);
        break;
      case 10:
        accumulator = Accumulate<10>(text, base);
        break;
      default:
        accumulator = Accumulate<0>(text, base);
        break;
    }
  }
  if (result != nullptr) *result = accumulator;
}
