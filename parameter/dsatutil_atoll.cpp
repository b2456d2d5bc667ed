#include <netconnect/parameter/dsatutil_atoll.h>

#include "parameter/hex_digit.h"

namespace {

using netconnect::param::HexDigitValue;
using netconnect::param::kNotHexDigit;

// Horner's rule modulo 2^64, four digits a step for the two common bases: the digits of
// a step are combined apart from the accumulator, which then takes one multiply and one
// add per four digits instead of per digit. Each character is read only after one that
// is a digit, so never past the NUL, which maps to kNotHexDigit like a stray character.
template <std::uint64_t kBase>
std::uint64_t AccumulateFour(const unsigned char* text) {
  constexpr std::uint64_t kBase2 = kBase * kBase;
  std::uint64_t accumulator = 0;
  for (;; text += 4) {
    const std::uint64_t d0 = HexDigitValue(text[0]);
    if (d0 == kNotHexDigit) return accumulator;
    const std::uint64_t d1 = HexDigitValue(text[1]);
    if (d1 == kNotHexDigit) return accumulator * kBase + d0;
    const std::uint64_t high = d0 * kBase + d1;
    const std::uint64_t d2 = HexDigitValue(text[2]);
    if (d2 == kNotHexDigit) return accumulator * kBase2 + high;
    const std::uint64_t d3 = HexDigitValue(text[3]);
    if (d3 == kNotHexDigit) return accumulator * (kBase2 * kBase) + (high * kBase + d2);
    accumulator = accumulator * (kBase2 * kBase2) + (high * kBase2 + (d2 * kBase + d3));
  }
}

// Any other base, two digits a step: acc * base^2 + (d0 * base + d1) is the same number
// modulo 2^64 and halves the chain of dependent operations on acc.
std::uint64_t AccumulateTwo(const unsigned char* text, std::uint64_t base) {
  const std::uint64_t baseSquared = base * base;
  std::uint64_t accumulator = 0;
  for (;; text += 2) {
    const std::uint8_t first = HexDigitValue(text[0]);
    if (first == kNotHexDigit) return accumulator;
    const std::uint8_t second = HexDigitValue(text[1]);
    if (second == kNotHexDigit) return accumulator * base + first;
    accumulator = accumulator * baseSquared + (first * base + second);
  }
}

}  // namespace

void dsatutil_atoll(std::uint64_t* result, const unsigned char* text, std::uint32_t base) {
  std::uint64_t accumulator = 0;
  if (text != nullptr) {
    switch (base) {
      case 16:
        accumulator = AccumulateFour<16>(text);
        break;
      case 10:
        accumulator = AccumulateFour<10>(text);
        break;
      default:
        accumulator = AccumulateTwo(text, base);
        break;
    }
  }
  if (result != nullptr) *result = accumulator;
}
