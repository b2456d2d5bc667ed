// BINARY: text in -> emptiness, bytes, length, text out, GetData at the exact
// capacity and one short; odd, over-long and invalid texts; SetData limits.
#include <gtest/gtest.h>
#include <netconnect/parameter/BINARY.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "tests/parameter/parameter_probe.h"

namespace {

// Tests BINARY, the value that reads pairs of hexadecimal digits into bytes. A table drives
// FromString over a value that already holds data, so each row also shows what becomes of the old
// content. Further tests cover the buffer after a failed read, the limits of SetData, and round
// trips over generated bytes and texts. The shared probe helpers check GetData wherever a value is
// expected to be present or empty.
struct BinaryCase {
  std::string text;
  bool ok;
  bool empty;  // afterwards
  std::string bytes;
  std::string textOut;
};

// GoogleTest prints a case through this operator; the cut at 16 characters keeps rows of 2048
// digits readable, and the size still tells them apart.
std::ostream& operator<<(std::ostream& os, const BinaryCase& c) {
  return os << '"' << c.text.substr(0, 16) << "\" (" << c.text.size() << " chars)";
}

// The two bytes that the text DEAD reads to; rows refused for their length expect exactly these
// back.
const std::string kPrior = "\xDE\xAD";

class BinaryTable : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryTable, FromStringOverAValueHoldingDEAD) {
  const auto& c = GetParam();
  BINARY value;
  // Starting from a filled value separates the two kinds of refusal: a wrong length leaves DEAD in
  // place, while a bad digit empties the value.
  ASSERT_TRUE(value.FromString("DEAD"));
  EXPECT_EQ(value.FromString(c.text), c.ok);
  EXPECT_EQ(value.IsEmpty(), c.empty);
  EXPECT_EQ(value.GetLength(), c.bytes.size());
  EXPECT_EQ(netconnect::test::Bytes(value.GetRawData(), c.bytes.size()), c.bytes);
  EXPECT_EQ(value.ToString(), c.textOut);
  if (c.empty) {
    netconnect::test::ExpectGetDataRefused(value);
  } else {
    netconnect::test::ExpectGetDataAtCapacity(value, c.bytes, static_cast<std::uint32_t>(c.bytes.size()));
  }
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// 1024 pairs, or 2048 characters, is the longest text accepted, and 1025 pairs is refused for
// length. The row of 1023 pairs plus 0G also has 2048 characters, so it passes the length rule and
// fails on its very last digit. The explicit size 2 in the last row keeps the NUL as a character;
// without it the text would be the odd-length "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryTable,
    ::testing::Values(BinaryCase{"0aFf", true, false, "\x0A\xFF", "0AFF"}, BinaryCase{"", true, true, "", ""},
                      BinaryCase{"00", true, false, std::string(1, '\0'), "00"},
                      BinaryCase{Repeat("a5", 1024), true, false, Repeat("\xA5", 1024), Repeat("A5", 1024)},
                      // Odd or over-long: refused, the value unchanged.
                      BinaryCase{"abc", false, false, kPrior, "DEAD"}, BinaryCase{"0", false, false, kPrior, "DEAD"},
                      BinaryCase{Repeat("00", 1025), false, false, kPrior, "DEAD"},
                      // A bad digit anywhere: refused, and the value is empty afterwards.
                      BinaryCase{"12zz", false, true, "", ""}, BinaryCase{"zz12", false, true, "", ""},
                      BinaryCase{"1 ", false, true, "", ""}, BinaryCase{"0x", false, true, "", ""},
                      BinaryCase{"g0", false, true, "", ""}, BinaryCase{Repeat("00", 1023) + "0G", false, true, "", ""},
                      BinaryCase{std::string("1\0", 2), false, true, "", ""}));

// An empty value that fails to read keeps its buffer zeroed, so that a later SetData,
// which copies without clearing, leaves no stale bytes behind its data.
TEST(BinaryFromString, AFailedReadLeavesTheBufferZeroed) {
  BINARY value;
  // Seven good pairs come before zz, so a reader that stores bytes as it goes has already written
  // 12 34 and so on when it fails.
  EXPECT_FALSE(value.FromString("1234567890abcdzz"));
  EXPECT_TRUE(value.IsEmpty());
  for (std::size_t i = 0; i < PARAMETER::kDataSize; ++i) ASSERT_EQ(value.GetRawData()[i], 0) << i;
  const unsigned char one = 0x42;
  ASSERT_TRUE(value.SetData(&one, 1));
  // The number must be 0x42 alone, with no leftover such as 0x34 from the failed text counted in.
  EXPECT_EQ(value.GetNumValue(), 0x42u);
}

TEST(BinarySetData, LimitsAndRefusals) {
  BINARY value;
  std::vector<unsigned char> bytes(1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  EXPECT_TRUE(value.SetData(bytes.data(), 1023));
  EXPECT_EQ(value.GetLength(), 1023u);
  netconnect::test::ExpectGetDataAtCapacity(value, netconnect::test::Bytes(bytes.data(), 1023), 1023);
  // SetData stops at 1023 bytes, one fewer than the 1024 that FromString accepts.
  EXPECT_FALSE(value.SetData(bytes.data(), 1024));
  EXPECT_FALSE(value.SetData(nullptr, 1));
  EXPECT_EQ(value.GetLength(), 1023u) << "a refused SetData keeps the value";
  // The pattern makes bytes 5 and 6 hold 05 and 06, hence the text 0506; byte 2 held 02 before, so
  // the zero below proves clearing.
  ASSERT_TRUE(value.SetData(bytes.data() + 5, 2));
  EXPECT_EQ(value.ToString(), "0506");
  EXPECT_EQ(value.GetRawData()[2], 0) << "the former bytes were cleared";
  // A length of zero is accepted and empties the value, unlike the refusals above, which keep it.
  EXPECT_TRUE(value.SetData(bytes.data(), 0));
  EXPECT_TRUE(value.IsEmpty());
}

// Bytes -> text form -> bytes, and any hexadecimal text in any case reads back as
// its upper-case form.
TEST(BinaryProperties, TextFormRoundTrips) {
  std::mt19937_64 random(41);
  const std::string digits = "0123456789abcdefABCDEF";
  for (int i = 0; i < 5000; ++i) {
    std::vector<unsigned char> bytes(1023);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    // Sizes run from 0 to 1023, the whole range SetData accepts, so the assertion on it holds for
    // each draw.
    const auto size = static_cast<std::uint32_t>(random() % 1024);
    BINARY value;
    ASSERT_TRUE(value.SetData(bytes.data(), size));
    BINARY read;
    ASSERT_TRUE(read.FromString(value.ToString()));
    ASSERT_EQ(netconnect::test::Bytes(read.GetRawData(), read.GetLength()),
              netconnect::test::Bytes(bytes.data(), size));

    // Doubling a draw from 0 to 1024 gives an even length of at most 2048, so the text is never
    // refused for its length.
    std::string text(2 * (random() % 1025), '0');
    for (auto& c : text) c = digits[random() % digits.size()];
    ASSERT_TRUE(read.FromString(text));
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    ASSERT_EQ(read.ToString(), upper);
  }
}

}  // namespace
