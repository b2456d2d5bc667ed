#include "parameter/dsatutil_atoll.h"

namespace {

int DigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void dsatutil_atoll(std::uint64_t* result, const unsigned char* text, std::uint32_t base) {
  std::uint64_t accumulator = 0;
  if (text != nullptr) {
    for (; *text != 0; ++text) {
      const int digit = DigitValue(*text);
      if (digit < 0) break;
      // Unsigned arithmetic: wraps modulo 2^64 by design.
      accumulator = accumulator * base + static_cast<std::uint64_t>(digit);
    }
  }
  if (result != nullptr) *result = accumulator;
}
