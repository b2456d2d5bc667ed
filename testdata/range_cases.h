#pragma once
// The RANGE case table shared by the unit tests, the benchmarks and the fuzz target's
// self-check: {text given to FromString, begin, end}. Every text is non-empty, so
// FromString accepts it and sets the length to 8.

#include <cstdint>
#include <limits>
#include <ostream>
#include <string_view>

namespace netconnect::test {

struct RangeCase {
  std::string_view text;
  std::int32_t begin;
  std::int32_t end;
};

// Names a case by its text in test output.
inline std::ostream& operator<<(std::ostream& os, const RangeCase& c) { return os << '"' << c.text << '"'; }

inline constexpr std::int32_t kRangeMin = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kRangeMax = std::numeric_limits<std::int32_t>::max();

inline constexpr RangeCase kRangeCases[] = {
    {"(1-5)", 1, 5},
    {"[10-200]", 10, 200},
    {"(0-255)", 0, 255},
    // Both bound texts are empty: the parentheses are the digits.
    {"1-5", 0, 0},
    {"(5)", 5, 0},
    {"(-3-5)", 0, 3},
    {"(1--5)", 1, -5},
    {"(7-)", 7, 0},
    {"(7--)", 7, 0},
    {"(1-5", 1, 0},
    {"9-9", 0, 0},
    {"x", 0, 0},
    {"-", 0, 0},
    {"()", 0, 0},
    {"abc", 0, 0},
    {"( 12 - 34 )", 12, 34},
    {"(+5-+6)", 5, 6},
    {"(5-6)junk", 5, 6},
    // Bounds beyond 32 bits: the number modulo 2^32.
    {"(2147483647-2147483648)", kRangeMax, kRangeMin},
    {"(4294967296-4294967297)", 0, 1},
    {"(18446744073709551615-2)", -1, 2},
    {"(0-18446744071562067968)", 0, kRangeMin},
    {"(99999999999999999999999-1)", -159383553, 1},
};

}  // namespace netconnect::test
