// NUMERIC and HEX: text in -> emptiness, number, length, text out, GetData at the
// exact capacity and one short; assignment; comparison; generated round trips.
#include <gtest/gtest.h>
#include <netconnect/parameter/parameters.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "parameter/text_forms.h"
#include "testdata/integer_cases.h"
#include "tests/parameter/parameter_probe.h"

namespace {

// Tests the two integer parameters, NUMERIC for decimal and HEX for hexadecimal text, which share
// one set of expectations through templates. Shared tables drive FromString, and smaller tests pin
// down assignment, SetData and which bytes of the buffer change. Generated values then compare the
// text forms with printf and the readings with strtoull. The random generators use fixed seeds, so
// a failure comes back on the next run. Compile-time checks at the end cover lengths beyond 32
// bits.
constexpr std::uint64_t kMax = 18446744073709551615u;

using netconnect::test::IntegerCase;

// Runs one row against either type. GetData is tried only after the number, text and length have
// been checked, and the length is then checked again because the call could have changed it.
template <typename T>
void ExpectCase(const IntegerCase& c) {
  T value;
  EXPECT_TRUE(value.FromString(std::string(c.text))) << "FromString never fails";
  EXPECT_EQ(value.IsEmpty(), c.empty);
  EXPECT_EQ(value.GetNumValue(), c.number);
  EXPECT_EQ(static_cast<std::uint64_t>(value), c.number);
  EXPECT_EQ(value.GetLength(), c.length) << "the length counts the whole text given";
  EXPECT_EQ(value.ToString(), c.textOut);
  if (c.empty) {
    netconnect::test::ExpectGetDataRefused(value);
    // An empty value still reports a number, so comparison has to look at emptiness first and not
    // just at the stored integer.
    EXPECT_FALSE(value == c.number) << "an empty value equals nothing";
  } else {
    netconnect::test::ExpectGetDataAtCapacity(value, c.textOut, static_cast<std::uint32_t>(c.textOut.size()));
    EXPECT_TRUE(value == c.number);
    EXPECT_FALSE(value == c.number + 1);
  }
  EXPECT_EQ(value.GetLength(), c.length) << "GetData leaves the length alone";
}

class NumericTable : public ::testing::TestWithParam<IntegerCase> {};
TEST_P(NumericTable, FromString) { ExpectCase<NUMERIC>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, NumericTable, ::testing::ValuesIn(netconnect::test::kNumericCases));

class HexTable : public ::testing::TestWithParam<IntegerCase> {};
TEST_P(HexTable, FromString) { ExpectCase<HEX>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, HexTable, ::testing::ValuesIn(netconnect::test::kHexCases));

struct AssignCase {
  std::uint64_t number;
  std::string_view decimal;
  std::string_view hex;
};

// Assignment has no source text, so the length comes from the digits that ToString would give: 255
// is 3 long as NUMERIC and 2 as HEX, where it reads ff.
TEST(IntegerAssignment, LengthIsTheDigitsOfTheTextForm) {
  const AssignCase cases[] = {{0, "0", "0"},
                              {255, "255", "ff"},
                              {4294967296u, "4294967296", "100000000"},
                              {kMax, "18446744073709551615", "ffffffffffffffff"}};
  for (const auto& c : cases) {
    NUMERIC numeric;
    HEX hex;
    // Assignment must return the object itself, not a copy, so the addresses are compared.
    EXPECT_EQ(&(numeric = c.number), &numeric);
    EXPECT_EQ(&(hex = c.number), &hex);
    EXPECT_FALSE(numeric.IsEmpty()) << c.number;
    EXPECT_EQ(numeric.GetLength(), c.decimal.size());
    EXPECT_EQ(numeric.ToString(), c.decimal);
    EXPECT_EQ(hex.GetLength(), c.hex.size());
    EXPECT_EQ(hex.ToString(), c.hex);
    EXPECT_TRUE(numeric == c.number);
    EXPECT_TRUE(hex == c.number);
    netconnect::test::ExpectGetDataAtCapacity(numeric, c.decimal, static_cast<std::uint32_t>(c.decimal.size()));
    netconnect::test::ExpectGetDataAtCapacity(hex, c.hex, static_cast<std::uint32_t>(c.hex.size()));
  }
}

TEST(IntegerFromString, ChangesOnlyTheFirstEightBytesAndTheLength) {
  netconnect::test::Probe<NUMERIC> value;
  // Filling the buffer with 0x77 makes any write past the eight-byte number visible in the loop
  // below.
  std::memset(value.Data(), 0x77, PARAMETER::kDataSize);
  ASSERT_TRUE(value.FromString("1"));
  for (std::size_t i = 8; i < PARAMETER::kDataSize; ++i) ASSERT_EQ(value.GetRawData()[i], 0x77) << i;
  // An empty text stores 0 and leaves the value empty.
  value = 5;
  // The value held 5 just before, so the emptiness seen here comes from reading the empty text and
  // not from a fresh object.
  ASSERT_TRUE(value.FromString(""));
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(value.ToString(), "");
  // Stored 0 and empty are different states: an assigned 0 equals 0, this one does not.
  EXPECT_FALSE(value == 0);
}

TEST(IntegerSetData, ReadsANulTerminatedTextAndRefusesNull) {
  NUMERIC numeric;
  HEX hex;
  const unsigned char text[] = "  123abc";
  // The size argument does not bound the reading: with 2 given, NUMERIC skips both spaces, reads
  // 123 and stops at a, and the length is all 8 characters.
  EXPECT_TRUE(numeric.SetData(text, 2));
  EXPECT_EQ(numeric.GetNumValue(), 123u);
  EXPECT_EQ(numeric.GetLength(), 8u);
  // HEX gets the text past its spaces because it reads digits from the first character; a size of
  // 0 still reads all six digits.
  EXPECT_TRUE(hex.SetData(text + 2, 0));
  EXPECT_EQ(hex.GetNumValue(), 0x123abcu);
  numeric = 9;
  EXPECT_FALSE(numeric.SetData(nullptr, 4));
  EXPECT_EQ(numeric.GetNumValue(), 9u) << "a refused SetData keeps the value";
  EXPECT_EQ(numeric.GetLength(), 1u);
}

std::uint64_t RandomValue(std::mt19937_64& random) {
  // Spread over all digit counts, not only 20-digit values.
  const auto bits = random() % 65;
  // Shifting a 64-bit number by 64 is undefined, so 64 bits takes the raw draw. Otherwise the mask
  // keeps the low bits: 3 gives a mask of 7 and values 0 to 7, and 0 gives only the value 0.
  return bits == 64 ? random() : random() & ((std::uint64_t{1} << bits) - 1);
}

// text form -> value -> text form is stable, and the length is the text's length.
template <typename T>
void ExpectRoundTrips() {
  std::mt19937_64 random(11);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t number = RandomValue(random);
    T assigned;
    assigned = number;
    const std::string text = assigned.ToString();
    T read;
    ASSERT_TRUE(read.FromString(text));
    ASSERT_EQ(read.GetNumValue(), number) << text;
    ASSERT_EQ(read.GetLength(), text.size());
    // The two lengths arise differently, one from counting digits on assignment and one from the
    // characters read, and must agree for canonical text.
    ASSERT_EQ(read.GetLength(), assigned.GetLength());
    ASSERT_EQ(read.ToString(), text);
  }
}

// The text forms are written by hand for speed: they must be printf's, digit for digit.
TEST(IntegerProperties, TextFormsAreThoseOfPrintf) {
  std::mt19937_64 random(19);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t number = RandomValue(random);
    // The longest result is 20 decimal digits plus the NUL, so 32 characters are enough.
    char expected[32];
    NUMERIC numeric;
    numeric = number;
    std::snprintf(expected, sizeof expected, "%llu", static_cast<unsigned long long>(number));
    ASSERT_EQ(numeric.ToString(), expected);
    HEX hex;
    hex = number;
    std::snprintf(expected, sizeof expected, "%llx", static_cast<unsigned long long>(number));
    ASSERT_EQ(hex.ToString(), expected);
    ASSERT_EQ(hex.GetLength(), std::strlen(expected));
  }
}

TEST(IntegerProperties, NumericTextFormRoundTrips) { ExpectRoundTrips<NUMERIC>(); }
TEST(IntegerProperties, HexTextFormRoundTrips) { ExpectRoundTrips<HEX>(); }

// The documented reading is strtoull's in the C locale: compare over generated texts
// of white space, signs, digits of every length and stray characters.
TEST(IntegerProperties, NumericReadsAsStrtoull) {
  std::mt19937_64 random(13);
  // Joined at random, the pieces reach the edges of strtoull: one more digit after
  // 18446744073709551615 overflows and gives the maximum, a minus negates modulo 2^64, and a sign
  // after a sign reads as 0.
  const std::string_view pieces[] = {" ",
                                     "\t",
                                     "+",
                                     "-",
                                     "0",
                                     "1",
                                     "9",
                                     "5",
                                     "x",
                                     ".",
                                     "e",
                                     "18446744073709551615",
                                     "9223372036854775808",
                                     "00000000000000000000"};
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    // Zero pieces is a possible draw, so the empty text is compared too.
    const auto count = random() % 8;
    for (std::uint64_t p = 0; p < count; ++p) text += pieces[random() % std::size(pieces)];
    NUMERIC value;
    ASSERT_TRUE(value.FromString(text));
    ASSERT_EQ(value.GetNumValue(), std::strtoull(text.c_str(), nullptr, 10)) << '"' << text << '"';
  }
}

// HEX reads hexadecimal digits from the first character; of a longer run the last 16 count.
TEST(IntegerProperties, HexKeepsTheLastSixteenDigits) {
  std::mt19937_64 random(17);
  const std::string_view digits = "0123456789abcdefABCDEF";
  for (int i = 0; i < 50000; ++i) {
    std::string text;
    const auto count = 1 + random() % 40;
    for (std::uint64_t d = 0; d < count; ++d) text += digits[random() % digits.size()];
    // With 17 digits the first one drops out: 123456789abcdef01 must read as 23456789abcdef01.
    const std::string last16 = text.size() > 16 ? text.substr(text.size() - 16) : text;
    HEX value;
    // The g ends the run of digits, so the 123 behind it must not push out any of the sixteen that
    // count.
    ASSERT_TRUE(value.FromString(text + "g123"));
    // Sixteen hexadecimal digits fill 64 bits exactly, so strtoull cannot overflow here and is a
    // fair reference.
    ASSERT_EQ(value.GetNumValue(), std::strtoull(last16.c_str(), nullptr, 16)) << text;
  }
}

}  // namespace

namespace {

// A text of 2^32 characters or more must not wrap the length to the empty 0.
static_assert(netconnect::param::TextLength(0) == 0);
static_assert(netconnect::param::TextLength(17) == 17);
// Lengths that do not fit in 32 bits stick at the largest value.
static_assert(netconnect::param::TextLength(std::size_t{1} << 32) == 0xFFFFFFFFu);
// Plain truncation would give 1 here, a believable but wrong length, so this catches more than a
// check for zero.
static_assert(netconnect::param::TextLength((std::size_t{1} << 32) + 1) == 0xFFFFFFFFu);

}  // namespace
