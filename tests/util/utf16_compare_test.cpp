// The three UTF-16 equality tests: lengths first, zeros are ordinary units, counts
// past the shorter string compare whole strings, case folding follows the locale.
#include <gtest/gtest.h>
#include <netconnect/util/string_helpers.h>

#include <clocale>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

using netconnect::Utf16String;

// u"" literals cannot hold a 0 unit without ending early, so build from the view.
Utf16String U(std::u16string_view text) { return netconnect::ToUtf16(text); }

struct CompareCase {
  const char* name;
  std::u16string_view a;
  std::u16string_view b;
  bool equal;
  bool equalIgnoringCase;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

const CompareCase kCompareCases[] = {
    {"both_empty", u"", u"", true, true},
    {"empty_and_one_unit", u"", u"a", false, false},
    {"same", u"abc", u"abc", true, true},
    {"last_unit_differs", u"abc", u"abd", false, false},
    {"prefix_is_shorter", u"abc", u"abcd", false, false},
    {"case_only", u"Wlan", u"WLAN", false, true},
    {"case_and_trailing_space", u"WLAN", u"WLAN ", false, false},
    {"zero_unit_inside_is_compared", std::u16string_view(u"a\0b", 3), std::u16string_view(u"a\0c", 3), false, false},
    {"zero_units_equal", std::u16string_view(u"a\0B", 3), std::u16string_view(u"a\0b", 3), false, true},
    {"zero_unit_makes_it_longer", std::u16string_view(u"ab\0", 3), u"ab", false, false},
    {"high_units_compare_unsigned", u"\xFFFF", u"\x7FFF", false, false},
    {"surrogate_pair_same", u"\xD83D\xDE00", u"\xD83D\xDE00", true, true},
    {"punctuation_not_folded", u"[", u"{", false, false},
};

class Utf16Compare : public ::testing::TestWithParam<CompareCase> {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(Utf16Compare, ExactAndCaseBlind) {
  const auto& c = GetParam();
  EXPECT_EQ(VELK_wcscmp(U(c.a), U(c.b)), c.equal);
  EXPECT_EQ(VELK_wcscmp(U(c.b), U(c.a)), c.equal);
  EXPECT_EQ(VELK_wcscmp_nos(U(c.a), U(c.b)), c.equalIgnoringCase);
  EXPECT_EQ(VELK_wcscmp_nos(U(c.b), U(c.a)), c.equalIgnoringCase);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Compare, ::testing::ValuesIn(kCompareCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct CountCase {
  std::u16string_view a;
  std::u16string_view b;
  std::uint32_t count;
  bool equal;
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << netconnect::ToUtf8(U(c.a)) << " / " << netconnect::ToUtf8(U(c.b)) << " count " << c.count;
}

const CountCase kCountCases[] = {
    {u"abcdef", u"abcxyz", 3, true},
    {u"abcdef", u"abcxyz", 4, false},
    {u"abc", u"abcdef", 3, true},
    // Past the shorter string the whole strings are compared, never only the units there are.
    {u"abc", u"abcdef", 4, false},
    {u"abc", u"abcdef", 100, false},
    {u"abc", u"abc", 100, true},
    {u"abc", u"abd", 100, false},
    {u"abc", u"xyz", 0, true},
    {u"", u"abc", 0, true},
    {u"", u"abc", 1, false},
    {u"", u"", 5, true},
    {u"abc", u"abc", 0xFFFFFFFFu, true},
    // A 0 unit does not end a string: the standard bounded comparison would stop at it.
    {std::u16string_view(u"a\0x", 3), std::u16string_view(u"a\0y", 3), 2, true},
    {std::u16string_view(u"a\0x", 3), std::u16string_view(u"a\0y", 3), 3, false},
    {std::u16string_view(u"a\0", 2), u"a", 2, false},
    {u"A", u"a", 1, false},
};

class Utf16CountedCompare : public ::testing::TestWithParam<CountCase> {};

TEST_P(Utf16CountedCompare, MatchesTheTable) {
  const auto& c = GetParam();
  EXPECT_EQ(VELK_wcsncmp(U(c.a), U(c.b), c.count), c.equal);
  EXPECT_EQ(VELK_wcsncmp(U(c.b), U(c.a), c.count), c.equal);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16CountedCompare, ::testing::ValuesIn(kCountCases));

TEST(Utf16CompareLocale, DefaultLocaleFoldsOnlyAsciiLetters) {
  std::setlocale(LC_ALL, "C");
  EXPECT_TRUE(VELK_wcscmp_nos(U(u"AZ"), U(u"az")));
  // Ä / ä and Greek capitals are left alone by the C locale's towlower.
  EXPECT_FALSE(VELK_wcscmp_nos(U(u"\u00C4"), U(u"\u00E4")));
  EXPECT_FALSE(VELK_wcscmp_nos(U(u"\u0391"), U(u"\u03B1")));
}

TEST(Utf16CompareLocale, HostsLocaleDecidesBeyondAscii) {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale here";
  EXPECT_TRUE(VELK_wcscmp_nos(U(u"\u00C4rger"), U(u"\u00E4RGER")));
  // Lengths are compared before folding, whatever the mapping would do.
  EXPECT_FALSE(VELK_wcscmp_nos(U(u"\u00C4"), U(u"a\u0308")));
  std::setlocale(LC_ALL, "C");
}

TEST(Utf16Compare, ArgumentsAreCopies) {
  const Utf16String a = U(u"Wlan");
  const Utf16String b = U(u"WLAN");
  VELK_wcscmp_nos(a, b);
  VELK_wcsncmp(a, b, 2);
  EXPECT_EQ(a, U(u"Wlan"));
  EXPECT_EQ(b, U(u"WLAN"));
}

}  // namespace
