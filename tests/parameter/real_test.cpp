// REAL: text in -> emptiness, double, length, text out, GetData at the exact capacity
// and one short; its length rules; comparison; generated round trips and readings.
#include <gtest/gtest.h>
#include <netconnect/parameter/REAL.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "testdata/real_cases.h"
#include "tests/parameter/parameter_probe.h"

namespace {

// Checks that a REAL keeps a double exact on its way through text, stored bytes and GetData. Texts
// enter through FromString and doubles through assignment, and the results are held against the C
// library: snprintf for output, strtod for input. The length links the operations: FromString sets
// it to the size of the given text, assignment and GetData set it to the size of the 992-digit
// text, and ToString takes it as its digit count. The order of calls in a test therefore changes
// what ToString returns.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

// What REAL's 992-digit text must be, byte for byte.
std::string Printf992(double value) {
  // The area cannot overflow: %g drops trailing zeros and no double needs more than 767
  // significant digits, so sign, point, exponent and NUL fit easily.
  char text[1000];
  const int size = std::snprintf(text, sizeof text, "%.992g", value);
  return std::string(text, static_cast<std::size_t>(size));
}

// Same value, NaNs compared by sign only (their payloads are not part of the contract).
bool SameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  // Bits and not ==, so that 0.0 and -0.0 count as different. NaNs were handled above because
  // their bits may differ in the payload.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

using netconnect::test::RealCase;

class RealTable : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealTable, FromString) {
  const auto& c = GetParam();
  REAL value;
  EXPECT_TRUE(value.FromString(std::string(c.text))) << "FromString never fails";
  EXPECT_EQ(value.IsEmpty(), c.empty);
  EXPECT_TRUE(SameDouble(value.GetFloatValue(), c.number)) << value.GetFloatValue();
  EXPECT_TRUE(SameDouble(static_cast<double>(value), c.number));
  EXPECT_EQ(value.GetLength(), c.length) << "the length counts the whole text given";
  // This has to come before the GetData check below, which changes the length and with it the
  // number of digits ToString writes.
  EXPECT_EQ(value.ToString(), c.textOut);
  if (c.empty) {
    netconnect::test::ExpectGetDataRefused(value);
    // A refusal for emptiness leaves the length at 0, unlike a refusal for lack of room, which
    // changes it.
    EXPECT_EQ(value.GetLength(), 0u);
    EXPECT_FALSE(value == c.number) << "an empty value equals nothing";
    return;
  }
  EXPECT_EQ(value == c.number, !std::isnan(c.number)) << "exact equality; a NaN equals nothing";
  const std::string full = Printf992(c.number);
  netconnect::test::ExpectGetDataAtCapacity(value, full, static_cast<std::uint32_t>(full.size()));
  EXPECT_EQ(value.GetLength(), full.size()) << "GetData sets the length to its text's";
}

INSTANTIATE_TEST_SUITE_P(Cases, RealTable, ::testing::ValuesIn(netconnect::test::kRealCases));

TEST(RealAssignment, LengthIsThatOfThe992DigitText) {
  const double values[] = {1.0, 1.5, 0.1, -0.0, kMinSubnormal, 1e300, -kInf, kNaN, 123456789012345678.0};
  for (double number : values) {
    REAL value;
    EXPECT_EQ(&(value = number), &value);
    const std::string full = Printf992(number);
    EXPECT_FALSE(value.IsEmpty());
    EXPECT_EQ(value.GetLength(), full.size()) << full;
    // Each significant digit takes at least one character, so a length counted in characters is
    // never too small a digit count for the same text.
    EXPECT_EQ(value.ToString(), full) << "enough digits for the exact text";
  }
  REAL one;
  one = 1.0;
  // The biased exponent of 1.0 is 1023 and its fraction is zero, so the pattern is 1023 * 2^52.
  EXPECT_EQ(one.GetNumValue(), 4607182418800017408u) << "the bit pattern of 1.0, not 1";
  EXPECT_EQ(one.GetLength(), 1u);
  REAL tenth;
  tenth = 0.1;
  // The double nearest to 0.1 has 55 decimal places; with the leading "0." that makes 57
  // characters.
  EXPECT_EQ(tenth.GetLength(), 57u);
  EXPECT_EQ(tenth.ToString(), "0.1000000000000000055511151231257827021181583404541015625");
}

TEST(RealComparison, ExactWithNoTolerance) {
  REAL value;
  // An empty value reads as 0.0 but equals nothing, so only IsEmpty tells it from a stored zero.
  EXPECT_FALSE(value == 0.0) << "empty";
  EXPECT_EQ(value.GetFloatValue(), 0.0);
  value = kNaN;
  EXPECT_FALSE(value == kNaN);
  value = -0.0;
  EXPECT_TRUE(value == 0.0);
  EXPECT_TRUE(value == 0) << "other arithmetic types compare as double";
  value = 0.1;
  // Widened to double, 0.1f is about 0.10000000149, which is not the double nearest to 0.1.
  EXPECT_FALSE(value == 0.1f);
  EXPECT_FALSE(value == std::nextafter(0.1, 1.0));
}

TEST(RealGetData, ChangesTheLengthEvenWhenItFails) {
  REAL value;
  ASSERT_TRUE(value.FromString("0.1"));
  unsigned char byte = 0xA5;
  // One byte is too little for the 57 characters, yet the length still moves from 3, the size of
  // "0.1", to 57. A caller that wants the short text must call ToString first.
  EXPECT_FALSE(value.GetData(&byte, 1));
  EXPECT_EQ(byte, 0xA5) << "nothing written";
  EXPECT_EQ(value.GetLength(), 57u) << "the length of the 992-digit text";
  EXPECT_EQ(value.ToString(), Printf992(0.1)) << "and ToString now asks for that many digits";
}

TEST(RealFromString, ChangesOnlyTheFirstEightBytesAndTheLength) {
  netconnect::test::Probe<REAL> value;
  std::memset(value.Data(), 0x77, PARAMETER::kDataSize);
  ASSERT_TRUE(value.FromString("2"));
  // The double takes bytes 0 to 7; the rest keep the fill, since FromString does not clear the
  // buffer as Empty does.
  for (std::size_t i = 8; i < PARAMETER::kDataSize; ++i) ASSERT_EQ(value.GetRawData()[i], 0x77) << i;
  // An empty text is accepted here: it replaces the 2 with zero and sets the length to 0, where
  // RANGE would throw and keep its value.
  ASSERT_TRUE(value.FromString(""));
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(value.GetFloatValue(), 0.0);
}

TEST(RealSetData, ReadsANulTerminatedTextAndRefusesNull) {
  REAL value;
  const unsigned char text[] =
      "2.25\0"
      "99";
  // The 7 bytes run past the inner NUL to the 99, but reading stops at the NUL, so the length is
  // the 4 of "2.25".
  EXPECT_TRUE(value.SetData(text, 7));
  EXPECT_EQ(value.GetFloatValue(), 2.25);
  EXPECT_EQ(value.GetLength(), 4u);
  EXPECT_FALSE(value.SetData(nullptr, 3));
  EXPECT_EQ(value.GetFloatValue(), 2.25);
  EXPECT_EQ(value.GetLength(), 4u);
}

// A length beyond what the 1000-byte area holds is bounded to 992 digits, which is
// already the exact expansion: the text is what any larger digit count would give.
TEST(RealToString, LengthsAbove992GiveTheExactText) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 2000; ++i) {
    const double number = std::bit_cast<double>(random());
    // The list starts at 767, the most digits a double can need, and has a value on each side of
    // the 992 bound. The last one is the largest the length can hold.
    for (std::uint32_t length : {767u, 992u, 993u, 5000u, 0xFFFFFFFFu}) {
      netconnect::test::Probe<REAL> value;
      value = number;
      value.Length() = length;
      ASSERT_EQ(value.ToString(), Printf992(number)) << length;
    }
  }
  REAL padded;
  ASSERT_TRUE(padded.FromString("1.5" + std::string(2000, ' ')));
  // The blanks count towards the length, 3 + 2000, so public operations alone can take it above
  // 992 digits.
  EXPECT_EQ(padded.GetLength(), 2003u);
  EXPECT_EQ(padded.ToString(), "1.5");
}

double RandomDouble(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0:
      return std::bit_cast<double>(random());
    case 1:  // any magnitude, subnormals included
      // A 53-bit whole number is scaled by 2^-1126 up to 2^1073. The low end falls among the
      // subnormals or rounds to zero, and the high end overflows to infinity.
      return std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 2200) - 1126);
    case 2:
      // The shift of 0 to 63 varies the size of the whole number; only a shift of 0 can leave the
      // sign bit set and give a negative one.
      return static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64)));
    default: {
      const double specials[] = {0.0, -0.0, kInf, -kInf, kNaN, -kNaN, kMinSubnormal, 1.0, 0.1};
      return specials[random() % std::size(specials)];
    }
  }
}

// The 992-digit text reads back to the same double and is written again unchanged.
TEST(RealProperties, TextFormRoundTrips) {
  std::mt19937_64 random(29);
  for (int i = 0; i < 20000; ++i) {
    const double number = RandomDouble(random);
    REAL assigned;
    assigned = number;
    // Assignment set the length to that of the exact text. Reading this text back gives the same
    // length, hence the same digit count and the same output.
    const std::string text = assigned.ToString();
    REAL read;
    ASSERT_TRUE(read.FromString(text));
    ASSERT_TRUE(SameDouble(read.GetFloatValue(), number)) << text;
    ASSERT_EQ(read.GetLength(), text.size());
    ASSERT_EQ(read.ToString(), text);
  }
}

// The documented reading is strtod's in the C locale (for decimal text): compare
// over generated texts of white space, signs, digits, points, exponents and words.
TEST(RealProperties, ReadsAsStrtod) {
  std::mt19937_64 random(31);
  const std::string_view pieces[] = {" ",
                                     "\t",
                                     "+",
                                     "-",
                                     "0",
                                     "1",
                                     "7",
                                     "9",
                                     ".",
                                     "e",
                                     "E",
                                     "e400",
                                     "e-400",
                                     "e-320",
                                     "inf",
                                     "INFINITY",
                                     "nan",
                                     "(",
                                     ")",
                                     "_",
                                     "17976931348623159",
                                     "0000000000",
                                     "24703282292062327",
                                     "2.2250738585072011e-308"};
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    // Up to seven pieces are joined blindly, so malformed texts such as "1e-" occur and FromString
    // must stop where strtod does. No piece holds an x, so hexadecimal forms, which strtod also
    // reads, never come up.
    const auto count = random() % 8;
    for (std::uint64_t p = 0; p < count; ++p) text += pieces[random() % std::size(pieces)];
    REAL value;
    ASSERT_TRUE(value.FromString(text));
    const double expected = std::strtod(text.c_str(), nullptr);
    // Texts without a number are compared too: for "(" strtod gives 0, and FromString must return
    // true and store the same.
    ASSERT_TRUE(SameDouble(value.GetFloatValue(), text.empty() ? 0.0 : expected))
        << '"' << text << "\" read " << value.GetFloatValue() << " strtod " << expected;
  }
}

}  // namespace
