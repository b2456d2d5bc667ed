#pragma once
// Internal to the parameter family: the lenient readers behind FromString. None of
// them fails: a text that holds no number reads as 0. Each skips leading white space
// (space, \t, \n, \v, \f, \r) and takes an optional "+" or "-"; the reading ends at
// the first character that does not fit. The C locale's rules apply whatever locale
// the process has set.

#include <cstdint>
#include <string_view>

namespace netconnect::param {

// NUMERIC's signed decimal reading, with the results of strtoull in the C locale:
// a magnitude up to 2^64 - 1 is exact (so every unsigned text form reads back),
// "-" gives its two's complement modulo 2^64 ("-1" is 2^64 - 1), and a magnitude
// above 2^64 - 1 gives 2^64 - 1 whatever its sign.
std::uint64_t ReadUnsignedDecimal(std::string_view text);

// RANGE's bound: the decimal number modulo 2^32, as a signed 32-bit integer. So the
// 20-digit text that RANGE's ToString writes for a negative bound reads back as that
// bound ("18446744073709551615" is -1).
std::int32_t ReadBound(std::string_view text);

// REAL's reading, with the results of strtod in the C locale for decimal text:
// digits with an optional point and an optional exponent, or "inf", "infinity",
// "nan" and "nan(...)" in any case. Overflow gives an infinity, underflow a zero,
// each with the text's sign. Hexadecimal floating text is not read: "0x1p3" is 0.
double ReadReal(std::string_view text);

}  // namespace netconnect::param
