// STRING: text in -> emptiness, length, text out, GetData at the exact capacity and
// one short; SetData with its raw bytes; the 1023-byte limit; comparison.
#include <gtest/gtest.h>
#include <netconnect/parameter/STRING.h>

#include <random>
#include <string>
#include <string_view>

#include "tests/parameter/parameter_probe.h"

using namespace std::string_view_literals;

namespace {

// Checks how a STRING stores, limits, returns and compares text. Table cases replace a former text
// through FromString, separate tests pass raw bytes through SetData, and a seeded random test
// sends text out and back in. The stored length and the first NUL can disagree: GetLength and
// GetData go by the length, while ToString and comparison stop at the NUL. Input that is too long
// leaves the former value in place, so the tests store a known text before they try it.
struct StringCase {
  std::string text;
  bool ok;
  bool empty;
  std::uint32_t length;
  std::string textOut;
};

// Used by GoogleTest to print a failing case; the cut at 16 bytes keeps the 5000-byte case
// readable.
std::ostream& operator<<(std::ostream& os, const StringCase& c) {
  return os << '"' << c.text.substr(0, 16) << "\" (" << c.text.size() << " bytes)";
}

class StringTable : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringTable, FromString) {
  const auto& c = GetParam();
  STRING value;
  // A former text makes a refusal visible: "old" must survive a text that is too long and give way
  // to any accepted one, the empty text included.
  ASSERT_TRUE(value.FromString("old"));
  EXPECT_EQ(value.FromString(c.text), c.ok);
  EXPECT_EQ(value.IsEmpty(), c.empty);
  EXPECT_EQ(value.GetLength(), c.length);
  EXPECT_EQ(value.ToString(), c.textOut);
  if (c.empty) {
    netconnect::test::ExpectGetDataRefused(value);
  } else {
    // All m_nLength bytes and a NUL, NULs inside the text included.
    const std::string stored = c.ok ? c.text : "old";
    // The closing NUL needs room too: five stored bytes take a capacity of 6, and the NUL inside
    // them does not end the copy.
    netconnect::test::ExpectGetDataAtCapacity(value, stored + '\0', value.GetLength() + 1);
    EXPECT_TRUE(value == c.textOut);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StringTable,
                         ::testing::Values(StringCase{"abc", true, false, 3, "abc"}, StringCase{"", true, true, 0, ""},
                                           StringCase{"\"quoted\"", true, false, 8, "\"quoted\""},
                                           StringCase{std::string("ab\0cd", 5), true, false, 5, "ab"},
                                           StringCase{std::string(1023, 'a'), true, false, 1023,
                                                      std::string(1023, 'a')},
                                           // Refused: the former text stays.
                                           StringCase{std::string(1024, 'a'), false, false, 3, "old"},
                                           StringCase{std::string(5000, 'a'), false, false, 3, "old"}));

TEST(StringFromString, ClearsTheFormerTextSoTheRestOfTheBufferIsZero) {
  STRING value;
  ASSERT_TRUE(value.FromString("abcdef"));
  // Bytes 2 to 5 held cdef until this call; the loop would find them if the buffer were not
  // cleared.
  ASSERT_TRUE(value.FromString("xy"));
  for (std::size_t i = 2; i < PARAMETER::kDataSize; ++i) ASSERT_EQ(value.GetRawData()[i], 0) << i;
}

TEST(StringSetData, CopiesRawBytesWithoutANul) {
  STRING value;
  ASSERT_TRUE(value.FromString("abc"));
  const auto xy = netconnect::test::ToBytes("xy");
  ASSERT_TRUE(value.SetData(xy.data(), 2));
  EXPECT_EQ(value.ToString(), "xy") << "the buffer was cleared first, not xyc";
  EXPECT_EQ(value.GetLength(), 2u);

  // The sv literal keeps all five bytes; a plain literal would end at the inner NUL when turned
  // into a string_view.
  const auto withNul = netconnect::test::ToBytes("ab\0cd"sv);
  ASSERT_TRUE(value.SetData(withNul.data(), 5));
  EXPECT_EQ(value.GetLength(), 5u);
  EXPECT_EQ(value.ToString(), "ab");
  EXPECT_TRUE(value == "ab");
  EXPECT_FALSE(value == std::string("ab\0cd", 5)) << "compared up to the stored text's first NUL";
  netconnect::test::ExpectGetDataAtCapacity(value, "ab\0cd\0"sv, 6);
}

TEST(StringSetData, LimitsAndRefusals) {
  STRING value;
  const std::vector<unsigned char> bytes(1024, 'z');
  // With a closing NUL, 1023 bytes fill the 1024-byte buffer exactly, so one byte more is refused.
  EXPECT_TRUE(value.SetData(bytes.data(), 1023));
  EXPECT_EQ(value.GetLength(), 1023u);
  ASSERT_TRUE(value.FromString("keep"));
  EXPECT_FALSE(value.SetData(bytes.data(), 1024));
  EXPECT_FALSE(value.SetData(nullptr, 1));
  EXPECT_EQ(value.ToString(), "keep") << "a refused SetData keeps the value";
  // A length of 0 with a non-null source is accepted and empties the value, while a null source
  // leaves it alone.
  EXPECT_TRUE(value.SetData(bytes.data(), 0));
  EXPECT_TRUE(value.IsEmpty());
}

TEST(StringSetData, SourceInsideTheOwnBufferIsReadAfterClearing) {
  STRING value;
  ASSERT_TRUE(value.FromString("abc"));
  // The source is already zeroed when it is copied, so three NULs are stored: the length is 3 but
  // the text ends at once.
  ASSERT_TRUE(value.SetData(value.GetRawData(), 3));
  EXPECT_EQ(value.GetLength(), 3u);
  EXPECT_EQ(value.ToString(), "");
}

TEST(StringComparison, EmptyEqualsNothingAndCaseCounts) {
  STRING value;
  // Even an empty text does not equal an empty value, so IsEmpty is the test for that.
  EXPECT_FALSE(value == "");
  value = std::string("Hello");
  EXPECT_TRUE(value == "Hello");
  EXPECT_FALSE(value == "hello");
  EXPECT_FALSE(value == "Hell");
  EXPECT_FALSE(value == "Hello!");
  value = std::string(1024, 'x');
  EXPECT_TRUE(value == "Hello") << "assignment of a refused text leaves the value, with no sign";
}

// Any text without a NUL, up to 1023 bytes, is its own text form.
TEST(StringProperties, TextFormRoundTrips) {
  std::mt19937_64 random(37);
  for (int i = 0; i < 5000; ++i) {
    // Sizes run from 0 to 1023, the whole accepted range. The bytes below run from 1 to 255,
    // because ToString would stop at a NUL.
    std::string text(random() % 1024, '\0');
    for (auto& c : text) c = static_cast<char>(1 + random() % 255);
    STRING value;
    ASSERT_TRUE(value.FromString(text));
    ASSERT_EQ(value.ToString(), text);
    ASSERT_EQ(value.GetLength(), text.size());
    STRING read;
    ASSERT_TRUE(read.FromString(value.ToString()));
    ASSERT_EQ(read == text, !text.empty()) << "an empty value equals nothing";
  }
}

}  // namespace
