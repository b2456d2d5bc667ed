#pragma once
// One table of dsatutil_atoll cases, shared by the unit tests, the fuzz target's
// self-check and the benchmarks: {text, base, expected result}.

#include <cstdint>

namespace netconnect::test {

struct AtollCase {
  const char* text;  // NUL-terminated
  std::uint32_t base;
  std::uint64_t expected;
};

inline constexpr std::uint64_t kAllOnes = 18446744073709551615u;

inline constexpr AtollCase kAtollCases[] = {
    // The plain readings.
    {"", 10, 0},
    {"0", 10, 0},
    {"123", 10, 123},
    {"ff", 16, 255},
    {"FF", 16, 255},
    {"deadBEEF", 16, 3735928559u},
    {"777", 8, 511},
    {"1011", 2, 11},
    {"00000000000000000000000000042", 10, 42},
    // A digit's value is not compared with the base.
    {"1A", 10, 20},
    {"1a", 10, 20},
    {"9", 8, 9},
    {"12", 2, 4},
    {"1010", 3, 30},
    {"ff", 256, 3855},
    {"111", 1, 3},
    {"123", 0, 3},
    {"11", 4294967295u, 4294967296u},
    // The reading ends at the first character that is no digit; nothing is skipped.
    {"0x1F", 16, 0},
    {"12 34", 10, 12},
    {" 12", 10, 0},
    {"-1", 10, 0},
    {"+1", 10, 0},
    {"abcxyz", 16, 0xabc},
    {"g", 16, 0},
    {"zz", 36, 0},
    {"7\x80", 10, 7},
    {"5\3775", 10, 5},
    // Wrap-around modulo 2^64, with no overflow test.
    {"18446744073709551615", 10, kAllOnes},
    {"18446744073709551616", 10, 0},
    {"18446744073709551617", 10, 1},
    {"99999999999999999999", 10, 7766279631452241919u},
    {"1234567890123456789012345678901234567890", 10, 12446928571455179474u},
    {"ffffffffffffffff", 16, kAllOnes},
    {"10000000000000000", 16, 0},
    {"123456789abcdef01", 16, 0x23456789abcdef01u},
    {"FFFFFFFFFFFFFFFFFFFF", 16, kAllOnes},
    {"777777777777777777777777", 8, kAllOnes},
    {"1111111111111111111111111111111111111111111111111111111111111111111111", 2, kAllOnes},
    {"ffffffffffffffff", 4294967295u, 515396075520u},
};

}  // namespace netconnect::test
