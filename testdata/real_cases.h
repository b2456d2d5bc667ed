#pragma once
// The REAL case table shared by the unit tests, the benchmarks and the fuzz target's
// self-check: {text given to FromString, empty afterwards, double, GetLength, ToString
// with that many significant digits}.

#include <cstdint>
#include <limits>
#include <ostream>
#include <string_view>

namespace netconnect::test {

struct RealCase {
  std::string_view text;
  bool empty;
  double number;
  std::uint32_t length;
  std::string_view textOut;
};

// Names a case by its text in test output.
inline std::ostream& operator<<(std::ostream& os, const RealCase& c) { return os << '"' << c.text << '"'; }

inline constexpr double kRealInf = std::numeric_limits<double>::infinity();
inline constexpr double kRealNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kRealMinSubnormal = std::numeric_limits<double>::denorm_min();

inline constexpr RealCase kRealCases[] = {
    {"1.5", false, 1.5, 3, "1.5"},
    {"abc", false, 0.0, 3, "0"},
    {"", true, 0.0, 0, ""},
    {"  -2.5e3x", false, -2500.0, 9, "-2500"},
    {"0.1", false, 0.1, 3, "0.1"},
    {"3.14159", false, 3.14159, 7, "3.14159"},
    {"+.5", false, 0.5, 3, "0.5"},
    {"1e", false, 1.0, 2, "1"},
    {"1e6", false, 1e6, 3, "1e+06"},
    {"1234567.0", false, 1234567.0, 9, "1234567"},
    {"-0", false, -0.0, 2, "-0"},
    {"0x1p3", false, 0.0, 5, "0"},
    {"+-1", false, 0.0, 3, "0"},
    {"- 1", false, 0.0, 3, "0"},
    {"1.23456789012345678901234567890", false, 1.23456789012345678901234567890, 31, "1.234567890123456690432135474111"},
    {"4.9406564584124654e-324", false, kRealMinSubnormal, 23, "4.9406564584124654417657e-324"},
    {"inf", false, kRealInf, 3, "inf"},
    {"-Infinity", false, -kRealInf, 9, "-inf"},
    {"nan", false, kRealNaN, 3, "nan"},
    {"-nan", false, -kRealNaN, 4, "-nan"},
    {"NaN(123)", false, kRealNaN, 8, "nan"},
    // Out of range: overflow to an infinity, underflow to a zero, with the sign.
    {"1e400", false, kRealInf, 5, "inf"},
    {"-1e400", false, -kRealInf, 6, "-inf"},
    {"1e-400", false, 0.0, 6, "0"},
    {"-1e-400", false, -0.0, 7, "-0"},
    {"1.7976931348623159e308", false, kRealInf, 22, "inf"},
    {"2.4703282292062327e-324", false, 0.0, 23, "0"},
};

}  // namespace netconnect::test
