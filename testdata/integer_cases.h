#pragma once
// The NUMERIC and HEX case tables shared by the unit tests, the benchmarks and the fuzz
// targets' self-checks: {text given to FromString, empty afterwards, number, GetLength,
// ToString}. A text may hold a NUL: FromString reads the whole text, SetData stops there.

#include <cstdint>
#include <ostream>
#include <string_view>

namespace netconnect::test {

struct IntegerCase {
  std::string_view text;
  bool empty;
  std::uint64_t number;
  std::uint32_t length;
  std::string_view textOut;
};

// Names a case by its text in test output.
inline std::ostream& operator<<(std::ostream& os, const IntegerCase& c) { return os << '"' << c.text << '"'; }

inline constexpr std::uint64_t kIntegerAllOnes = 18446744073709551615u;

inline constexpr IntegerCase kNumericCases[] = {
    {"", true, 0, 0, ""},
    {"abc", false, 0, 3, "0"},
    {"  42x", false, 42, 5, "42"},
    {"-1", false, kIntegerAllOnes, 2, "18446744073709551615"},
    {"0", false, 0, 1, "0"},
    {"+7", false, 7, 2, "7"},
    {"\t\n\v\f\r 9", false, 9, 7, "9"},
    {"007", false, 7, 3, "7"},
    {"12 34", false, 12, 5, "12"},
    {"1e5", false, 1, 3, "1"},
    {"0x1F", false, 0, 4, "0"},
    {"+-5", false, 0, 3, "0"},
    {"- 5", false, 0, 3, "0"},
    {"-", false, 0, 1, "0"},
    {std::string_view("5\0"
                      "7",
                      3),
     false, 5, 3, "5"},
    {"-0", false, 0, 2, "0"},
    // Beyond the signed 64-bit range: the reading of strtoull.
    {"9223372036854775807", false, 9223372036854775807u, 19, "9223372036854775807"},
    {"9223372036854775808", false, 9223372036854775808u, 19, "9223372036854775808"},
    {"-9223372036854775808", false, 9223372036854775808u, 20, "9223372036854775808"},
    {"-9223372036854775809", false, 9223372036854775807u, 20, "9223372036854775807"},
    {"18446744073709551615", false, kIntegerAllOnes, 20, "18446744073709551615"},
    {"-18446744073709551615", false, 1, 21, "1"},
    {"18446744073709551616", false, kIntegerAllOnes, 20, "18446744073709551615"},
    {"-18446744073709551616", false, kIntegerAllOnes, 21, "18446744073709551615"},
    {"99999999999999999999999999x", false, kIntegerAllOnes, 27, "18446744073709551615"},
};

inline constexpr IntegerCase kHexCases[] = {
    {"", true, 0, 0, ""},
    {"FF", false, 255, 2, "ff"},
    {"ff", false, 255, 2, "ff"},
    {"DeadBeef", false, 0xdeadbeef, 8, "deadbeef"},
    {"0x1F", false, 0, 4, "0"},
    {"0", false, 0, 1, "0"},
    {" ff", false, 0, 3, "0"},
    {"-1", false, 0, 2, "0"},
    {"abcxyz", false, 0xabc, 6, "abc"},
    {"ffffffffffffffff", false, kIntegerAllOnes, 16, "ffffffffffffffff"},
    // The first of 17 digits is shifted out.
    {"12345678901234567", false, 0x2345678901234567u, 17, "2345678901234567"},
    {"0000000000000000000000ff", false, 255, 24, "ff"},
    {std::string_view("1\0"
                      "2",
                      3),
     false, 1, 3, "1"},
};

}  // namespace netconnect::test
