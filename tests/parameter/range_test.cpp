// RANGE: text in -> begin, end, length, text out, GetData at the exact capacity and
// one short; the out-of-range refusal of the empty text; assignment and comparison.
#include <gtest/gtest.h>
#include <netconnect/parameter/RANGE.h>

#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "testdata/range_cases.h"
#include "tests/parameter/parameter_probe.h"

namespace {

// Checks how a pair of signed 32-bit bounds passes between its text form, its eight stored bytes
// and a caller's buffer. Table cases enter through FromString, the handwritten tests cover empty,
// refused and assigned values, and a seeded random test goes from pair to text and back.
// ExpectGetData ties two operations together: the text from ToString is the output expected from
// GetData.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// GetData needs a capacity of 8 and of the whole text form, and writes the text.
void ExpectGetData(RANGE& value) {
  const std::string text = value.ToString();
  // The larger of the two limits decides: "(0-255)" has 7 characters and needs 8 bytes, while
  // "(100-200)" has 9 and needs 9.
  netconnect::test::ExpectGetDataAtCapacity(value, text,
                                            std::max<std::uint32_t>(8, static_cast<std::uint32_t>(text.size())));
}

using netconnect::test::RangeCase;

class RangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeTable, FromString) {
  const auto& c = GetParam();
  RANGE value;
  EXPECT_TRUE(value.FromString(std::string(c.text)));
  EXPECT_FALSE(value.IsEmpty());
  EXPECT_EQ(value.GetLength(), 8u) << "always the size of the pair";
  EXPECT_EQ(value.GetRangeBegin(), c.begin);
  EXPECT_EQ(value.GetRangeEnd(), c.end);
  // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
  EXPECT_TRUE(value == (RangeType{c.begin, c.end}));
  ExpectGetData(value);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeTable, ::testing::ValuesIn(netconnect::test::kRangeCases));

TEST(RangeFromString, AnEmptyTextThrowsOutOfRangeAndKeepsTheValue) {
  RANGE value;
  value = RangeType{1, 2};
  // The exception leaves both bounds and the length as they were, so a caller that catches it
  // still holds the former pair.
  EXPECT_THROW(value.FromString(""), std::out_of_range);
  EXPECT_EQ(value.GetRangeBegin(), 1);
  EXPECT_EQ(value.GetRangeEnd(), 2);
  EXPECT_EQ(value.GetLength(), 8u);
  const unsigned char empty[] = "";
  EXPECT_THROW(value.SetData(empty, 5), std::out_of_range) << "SetData hands the empty text on";
  // Null is refused with false and not with the exception, because it never becomes a text.
  EXPECT_FALSE(value.SetData(nullptr, 0));
  EXPECT_TRUE(value == (RangeType{1, 2}));
  const unsigned char text[] = "(3-4)";
  EXPECT_TRUE(value.SetData(text, 0));
  EXPECT_TRUE(value == (RangeType{3, 4}));
}

struct FormCase {
  RangeType range;
  std::string text;
};

TEST(RangeToString, BoundsAreWrittenAsUnsigned64BitNumbers) {
  // Each bound is widened to 64 bits with its sign and then written as unsigned: -1 becomes 2^64 -
  // 1, and kMin becomes 2^64 - 2^31 = 18446744071562067968. Bounds from 0 up are written as they
  // are.
  const FormCase cases[] = {{{0, 255}, "(0-255)"},
                            {{-1, 2}, "(18446744073709551615-2)"},
                            {{kMin, kMax}, "(18446744071562067968-2147483647)"},
                            {{0, 1}, "(0-1)"},
                            {{100, 200}, "(100-200)"}};
  for (const auto& c : cases) {
    RANGE value;
    EXPECT_EQ(&(value = c.range), &value);
    EXPECT_EQ(value.GetLength(), 8u);
    EXPECT_EQ(value.ToString(), c.text);
    ExpectGetData(value);
  }
}

TEST(RangeGetData, NeedsEightBytesAndTheWholeText) {
  RANGE value;
  netconnect::test::ExpectGetDataRefused(value);
  value = RangeType{0, 1};  // "(0-1)": 5 characters, still 8 bytes of capacity needed
  unsigned char buffer[8] = {};
  EXPECT_FALSE(value.GetData(buffer, 7));
  EXPECT_TRUE(value.GetData(buffer, 8));
  EXPECT_EQ(netconnect::test::Bytes(buffer, 8), std::string("(0-1)\0\0\0", 8)) << "the text and nothing after it";
  value = RangeType{100, 200};  // "(100-200)": 9 characters, never cut to 8
  EXPECT_FALSE(value.GetData(buffer, 8));
}

TEST(RangeValue, RawPairAndEmptiness) {
  RANGE value;
  // The zeroed buffer would read as the pair 0 and 0, so it is emptiness, not the bounds, that
  // makes this false.
  EXPECT_FALSE(value == (RangeType{0, 0})) << "never set";
  EXPECT_EQ(value.GetRangeBegin(), 0);
  EXPECT_EQ(value.GetRangeEnd(), 0);
  value = RangeType{0, 255};
  // The bounds sit at offsets 0 and 4, so the eight bytes read as one number give end * 2^32 +
  // begin, here 255 * 2^32 + 0.
  EXPECT_EQ(value.GetNumValue(), std::uint64_t{255} << 32) << "begin in the low half (little-endian)";
  EXPECT_FALSE(value == (RangeType{0, 254}));
  EXPECT_FALSE(value == (RangeType{1, 255}));

  netconnect::test::Probe<RANGE> probe;
  std::memset(probe.Data(), 0x77, PARAMETER::kDataSize);
  probe = RangeType{1, 2};
  // Byte 8 is the first one after the pair and still holds the fill.
  EXPECT_EQ(probe.GetRawData()[8], 0x77) << "assignment does not clear the buffer";
}

// Every pair's text form reads back to the pair, negative bounds included.
TEST(RangeProperties, TextFormRoundTrips) {
  std::mt19937_64 random(43);
  for (int i = 0; i < 100000; ++i) {
    const auto bits = random();
    // Begin takes the low 32 bits. The shift for end runs from 1 to 32: at 32 it takes the
    // separate upper half, and below that its bits overlap those of begin.
    const RangeType range{static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)),
                          static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> (32 - random() % 32)))};
    RANGE value;
    value = range;
    const std::string text = value.ToString();
    RANGE read;
    // A negative bound comes back from its unsigned form, so FromString has to turn
    // 18446744073709551615 into -1 again.
    ASSERT_TRUE(read.FromString(text));
    ASSERT_TRUE(read == range) << text;
    ASSERT_EQ(read.ToString(), text);
  }
}

}  // namespace
