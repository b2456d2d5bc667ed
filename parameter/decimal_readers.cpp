#include "parameter/decimal_readers.h"

#include <charconv>
#include <cstddef>
#include <limits>

namespace netconnect::param {

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position after the leading white space and an optional sign.
std::size_t SkipSpaceAndSign(std::string_view text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

// Sign of the decimal exponent of a number text that from_chars found out of range:
// true when it is too large (overflow), false when too small (underflow).
bool IsTooLarge(std::string_view number) {
  std::size_t i = 0;
  long long integerDigits = 0;  // significant digits before the point
  bool seenNonZero = false;
  for (; i < number.size() && IsDigit(number[i]); ++i) {
    if (number[i] != '0') seenNonZero = true;
    if (seenNonZero) ++integerDigits;
  }
  long long leadingFractionZeros = 0;
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && IsDigit(number[i]); ++i) {
      if (!seenNonZero && number[i] == '0') ++leadingFractionZeros;
      if (number[i] != '0') seenNonZero = true;
    }
  }
  long long exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negativeExponent = number[i++] == '-';
    // Saturate: any exponent beyond a million decides the direction on its own.
    for (; i < number.size() && IsDigit(number[i]); ++i) {
      if (exponent < 1000000) exponent = exponent * 10 + (number[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  const long long magnitude = integerDigits > 0 ? integerDigits + exponent : exponent - leadingFractionZeros;
  return magnitude > 0;
}

}  // namespace

std::uint64_t ReadUnsignedDecimal(std::string_view text) {
  bool negative = false;
  const std::size_t start = SkipSpaceAndSign(text, negative);
  std::uint64_t magnitude = 0;
  // from_chars takes no sign for an unsigned type, so "+-5" reads as 0 as it should.
  const auto result = std::from_chars(text.data() + start, text.data() + text.size(), magnitude, 10);
  if (result.ec == std::errc::invalid_argument) return 0;
  if (result.ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return negative ? 0 - magnitude : magnitude;
}

std::int32_t ReadBound(std::string_view text) {
  bool negative = false;
  std::size_t i = SkipSpaceAndSign(text, negative);
  // Modulo 2^64 keeps the low 32 bits exact, and those are the bound.
  std::uint64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  if (negative) value = 0 - value;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

double ReadReal(std::string_view text) {
  bool negative = false;
  const std::size_t start = SkipSpaceAndSign(text, negative);
  // from_chars would take a second sign of its own ("+-1", "--1"); strtod does not.
  if (start < text.size() && text[start] == '-') return 0.0;
  const char* first = text.data() + start;
  double value = 0.0;
  const auto result = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return 0.0;
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view number(first, static_cast<std::size_t>(result.ptr - first));
    value = IsTooLarge(number) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace netconnect::param
