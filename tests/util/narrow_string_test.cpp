// VELK_strcpy at and around its limit, and the ASCII-only case mapping.
#include <gtest/gtest.h>
#include <netconnect/util/string_helpers.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace {

constexpr char kFill = '#';

struct CopyCase {
  const char* source;
  std::uint32_t size;
  const char* expected;  // what the first `size` bytes hold, read up to the NUL
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << '"' << c.source << "\" size " << c.size; }

class BoundedCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(BoundedCopy, CutsZeroPadsAndNeverTouchesPastSize) {
  const auto& c = GetParam();
  std::array<char, 32> buffer;
  buffer.fill(kFill);
  VELK_strcpy(buffer.data(), c.source, c.size);

  const std::size_t copied = std::strlen(c.expected);
  EXPECT_EQ(std::string(buffer.data(), copied), c.expected);
  for (std::size_t i = copied; i < c.size; ++i) EXPECT_EQ(buffer[i], 0) << "byte " << i;
  for (std::size_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kFill) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, BoundedCopy,
                         ::testing::Values(CopyCase{"DialUp", 8, "DialUp"},      // two zero bytes left
                                           CopyCase{"DialUp", 7, "DialUp"},      // exactly fits with its NUL
                                           CopyCase{"DialUp", 6, "DialU"},       // one too short: cut
                                           CopyCase{"customize", 8, "customi"},  // first 7, then a 0
                                           CopyCase{"customize", 10, "customize"},
                                           CopyCase{"customize", 1, ""},  // a single 0 byte
                                           CopyCase{"", 5, ""}, CopyCase{"\xE4\xF6", 3, "\xE4\xF6"}));

TEST(BoundedCopy, NullOrZeroSizeLeavesTheBufferUntouched) {
  std::array<char, 8> buffer;
  buffer.fill(kFill);
  VELK_strcpy(buffer.data(), "DialUp", 0);
  VELK_strcpy(buffer.data(), nullptr, 8);
  VELK_strcpy(nullptr, "DialUp", 8);
  for (char c : buffer) EXPECT_EQ(c, kFill);
}

TEST(BoundedCopy, SourceWithoutNulInReachIsNotOverRead) {
  // Under AddressSanitizer a read past the four bytes would stop the test.
  const std::array<char, 4> source = {'W', 'L', 'A', 'N'};
  std::array<char, 5> buffer{};
  VELK_strcpy(buffer.data(), source.data(), 5);
  EXPECT_STREQ(buffer.data(), "WLAN");
}

struct CaseMappingCase {
  std::string text;
  std::string upper;
  std::string lower;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const CaseMappingCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CaseMapping : public ::testing::TestWithParam<CaseMappingCase> {};

TEST_P(CaseMapping, OnlyAsciiLettersChange) {
  const auto& c = GetParam();
  std::string upper = c.text;
  std::string lower = c.text;
  EXPECT_TRUE(ToUpperString(upper));
  EXPECT_TRUE(ToLowerString(lower));
  EXPECT_EQ(upper, c.upper);
  EXPECT_EQ(lower, c.lower);
}

INSTANTIATE_TEST_SUITE_P(Table, CaseMapping,
                         ::testing::Values(CaseMappingCase{"WCDMA-dialup 3g", "WCDMA-DIALUP 3G", "wcdma-dialup 3g"},
                                           CaseMappingCase{"", "", ""},
                                           CaseMappingCase{"\xE4\xC4\xFF\x80", "\xE4\xC4\xFF\x80", "\xE4\xC4\xFF\x80"},
                                           CaseMappingCase{"@[`{", "@[`{", "@[`{"},
                                           CaseMappingCase{std::string("a\0B", 3), std::string("A\0B", 3),
                                                           std::string("a\0b", 3)},
                                           // UTF-8 for "Grüße": the bytes of ü and ß stay as they are.
                                           CaseMappingCase{"Gr\xC3\xBC\xC3\x9F"
                                                           "e",
                                                           "GR\xC3\xBC\xC3\x9F"
                                                           "E",
                                                           "gr\xC3\xBC\xC3\x9F"
                                                           "e"}));

TEST(CaseMapping, LocaleOfTheProcessDoesNotWidenTheMapping) {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale here";
  std::string text = "\xE4i\xC4I";
  EXPECT_TRUE(ToUpperString(text));
  EXPECT_EQ(text, "\xE4I\xC4I");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
