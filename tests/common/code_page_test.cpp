// The conversions of CGlobalFunction per selector: exact round trips, surrogate
// pairs, the fixed answers for invalid bytes and unencodable characters, and the
// sizing and filling rule.
#include <gtest/gtest.h>
#include <netconnect/contracts/common_library.h>
#include <netconnect/utf16_string.h>

#include <clocale>
#include <ostream>
#include <string>
#include <vector>

namespace {

using netconnect::Utf16String;

// Drives the two conversions of CGlobalFunction through tables of byte strings and UTF-16 units.
// ToUnits and ToBytes wrap the pair of calls, one to size and one to fill, and check the element
// behind the buffer, so each table row also tests the bounds. Rows that convert both ways share
// one struct, and rows that lose information use another. Two plain tests at the end call the
// functions directly for refused input and for buffers of another size than the text. LC_CTYPE is
// state shared by the whole process, and the tests that depend on it set it first.
constexpr int kUtf8 = 65001;
// This selector follows the current LC_CTYPE, so its rows give different results under "C" and
// under a UTF-8 locale.
constexpr int kLocale = 0;
constexpr int kCp1252 = 1252;
constexpr int kGbk = 936;
constexpr int kCp932 = 932;
// Appears in none of the expected texts and is not 0, so both a stray unit and a stray terminator
// show up when they overwrite it.
constexpr unsigned short kGuard = 0xBEEF;

// u"" literals hold char16_t, a type distinct from the unsigned short the conversions work on,
// hence the step through ToUtf16.
Utf16String U(std::u16string_view text) { return netconnect::ToUtf16(text); }

// Sizing call, then a fill of exactly that size with a guard element behind it.
Utf16String ToUnits(const std::string& bytes, int selector) {
  // A null destination with size 0 asks only for the number of units, without a terminator.
  const int n = CGlobalFunction::MultiByteToWideChar(bytes.c_str(), nullptr, 0, selector);
  // A negative answer is taken as 0, as a cast to size_t would ask for an enormous buffer. For
  // "WLAN" n is 4, so the buffer has 5 elements and index 4 is the guard.
  std::vector<unsigned short> buffer(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, kGuard);
  EXPECT_EQ(CGlobalFunction::MultiByteToWideChar(bytes.c_str(), buffer.data(), n, selector), n);
  // The guard must survive, so a text that fills its buffer exactly gets no terminator.
  EXPECT_EQ(buffer.back(), kGuard);
  return Utf16String(buffer.data(), static_cast<std::size_t>(n < 0 ? 0 : n));
}

// The mirror image of ToUnits, counting bytes: U+4E2D takes 3 in UTF-8 but 2 in code page 936. The
// source is passed without a length, so it ends at its first zero unit.
std::string ToBytes(const Utf16String& units, int selector) {
  const int n = CGlobalFunction::WideCharToMultiByte(units.c_str(), nullptr, 0, selector);
  std::vector<char> buffer(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, '#');
  EXPECT_EQ(CGlobalFunction::WideCharToMultiByte(units.c_str(), buffer.data(), n, selector), n);
  EXPECT_EQ(buffer.back(), '#');
  return std::string(buffer.data(), static_cast<std::size_t>(n < 0 ? 0 : n));
}

struct RoundTrip {
  const char* name;
  int selector;
  const char* locale;  // LC_CTYPE for the locale's own encoding; null leaves "C"
  std::string bytes;
  Utf16String units;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Sets the locale a row needs for the time of its test.
class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {
 protected:
  void SetUp() override {
    const char* locale = GetParam().locale ? GetParam().locale : "C";
    // setlocale answers null for a locale the machine does not have; the row is then skipped,
    // since that says nothing about the conversion.
    if (std::setlocale(LC_CTYPE, locale) == nullptr) GTEST_SKIP() << "no locale " << locale;
  }
  // Runs after a skipped test too, and keeps one row's locale from reaching the tests that follow.
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_P(CodePageRoundTrip, BytesToUnitsAndBack) {
  const auto& c = GetParam();
  EXPECT_EQ(ToUnits(c.bytes, c.selector), c.units);
  EXPECT_EQ(ToBytes(c.units, c.selector), c.bytes);
}

// U+1F600 shows how a pair comes about: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give
// 0xD83D and whose lower ten bits 0x200 give 0xDE00. Some literals are split because a hex escape
// takes every hex digit after it: "\x80" directly followed by b would be read as one escape.
std::vector<RoundTrip> RoundTrips() {
  return {
      {"utf8_empty", kUtf8, nullptr, "", U(u"")},
      {"utf8_ascii", kUtf8, nullptr, "WLAN", U(u"WLAN")},
      {"utf8_latin", kUtf8, nullptr,
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       U(u"Gr\u00FC\u00DFe")},
      {"utf8_cjk", kUtf8, nullptr, "\xE4\xB8\xAD\xE6\x96\x87", U(u"\u4E2D\u6587")},
      {"utf8_surrogate_pair", kUtf8, nullptr,
       "a\xF0\x9F\x98\x80"
       "b",
       U(u"a\xD83D\xDE00"
         u"b")},
      {"utf8_first_astral", kUtf8, nullptr, "\xF0\x90\x80\x80", U(u"\xD800\xDC00")},
      {"utf8_last_code_point", kUtf8, nullptr, "\xF4\x8F\xBF\xBF", U(u"\xDBFF\xDFFF")},
      {"utf8_long", kUtf8, nullptr,
       [] {
         // Each round adds 2 + 4 bytes, 30000 in all, to go well beyond a small fixed buffer.
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "\xC3\xBC\xF0\x9F\x98\x80";
         return s;
       }(),
       [] {
         // Each round adds one unit and a surrogate pair, so the 30000 bytes stand for 15000
         // units.
         Utf16String s;
         for (int i = 0; i < 5000; ++i) s += U(u"\u00FC\xD83D\xDE00");
         return s;
       }()},
      {"cp1252_latin", kCp1252, nullptr,
       "Gr\xFC\xDF"
       "e",
       U(u"Gr\u00FC\u00DFe")},
      {"cp1252_upper_half", kCp1252, nullptr, "\x80\x9F\xE4\xFF", U(u"\u20AC\u0178\u00E4\u00FF")},
      {"gbk_chinese", kGbk, nullptr, "\xD6\xD0\xCE\xC4", U(u"\u4E2D\u6587")},
      {"gbk_mixed_widths", kGbk, nullptr,
       "a\xD6\xD0"
       "b",
       U(u"a\u4E2Db")},
      {"cp932_kanji", kCp932, nullptr, "\x93\xFA\x96\x7B", U(u"\u65E5\u672C")},
      {"cp932_halfwidth_katakana", kCp932, nullptr, "\xB1\xB2", U(u"\uFF71\uFF72")},
      {"locale_c_ascii", kLocale, nullptr, "plain text", U(u"plain text")},
      {"locale_utf8", kLocale, "C.UTF-8", "\xC3\xA4\xF0\x9F\x98\x80", U(u"\u00E4\xD83D\xDE00")},
  };
}

INSTANTIATE_TEST_SUITE_P(Selectors, CodePageRoundTrip, ::testing::ValuesIn(RoundTrips()),
                         [](const auto& p) { return std::string(p.param.name); });

// For conversions that cannot be undone: once a byte has become U+FFFD, or a character '?', the
// original is lost. InvalidBytes reads bytes as the input and units as the result;
// UnencodableUnits reads them the other way round.
struct OneWay {
  const char* name;
  int selector;
  std::string bytes;
  Utf16String units;
};

void PrintTo(const OneWay& c, std::ostream* os) { *os << c.name; }

class InvalidBytes : public ::testing::TestWithParam<OneWay> {};

// Each byte that starts no valid sequence becomes U+FFFD, and decoding goes on after it.
TEST_P(InvalidBytes, BecomeOneReplacementPerByteSkipped) {
  // The row with the locale's selector expects 0xE4 to be invalid, which holds in "C" but not in
  // every locale.
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(ToUnits(GetParam().bytes, GetParam().selector), GetParam().units);
}

// The number of replacements shows how far decoding moves on. 0xE2 0x82 lacks its third byte and
// gives two, one for each byte, not one for the broken sequence. 0xF4 0x90 0x80 0x80 would be
// U+110000, just past the last code point, and gives four. In the GBK row only the lead byte 0x81
// is replaced, and the space after it is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidBytes,
    ::testing::Values(OneWay{"utf8_stray_byte", kUtf8,
                             "a\xFF"
                             "b",
                             U(u"a\uFFFDb")},
                      OneWay{"utf8_cut_at_end", kUtf8, "ok\xC3", U(u"ok\uFFFD")},
                      OneWay{"utf8_cut_three_byte", kUtf8, "\xE2\x82", U(u"\uFFFD\uFFFD")},
                      OneWay{"utf8_encoded_surrogate", kUtf8, "\xED\xA0\x80", U(u"\uFFFD\uFFFD\uFFFD")},
                      OneWay{"utf8_overlong_slash", kUtf8, "\xC0\xAF", U(u"\uFFFD\uFFFD")},
                      OneWay{"utf8_past_last_code_point", kUtf8, "\xF4\x90\x80\x80", U(u"\uFFFD\uFFFD\uFFFD\uFFFD")},
                      OneWay{"cp1252_unassigned", kCp1252,
                             "a\x81"
                             "b",
                             U(u"a\uFFFDb")},
                      OneWay{"gbk_lead_byte_at_end", kGbk, "a\x81", U(u"a\uFFFD")},
                      OneWay{"gbk_bad_trail_byte", kGbk, "\x81\x20", U(u"\uFFFD ")},
                      OneWay{"cp932_lead_byte_at_end", kCp932, "\x82", U(u"\uFFFD")},
                      OneWay{"locale_c_high_byte", kLocale, "\xE4", U(u"\uFFFD")}),
    [](const auto& p) { return std::string(p.param.name); });

class UnencodableUnits : public ::testing::TestWithParam<OneWay> {};

// A character the encoding lacks, or an unpaired surrogate, becomes one '?'.
TEST_P(UnencodableUnits, BecomeOneQuestionMarkPerCharacter) {
  // No locale is set here, because no row of the table uses the locale's selector.
  EXPECT_EQ(ToBytes(GetParam().units, GetParam().selector), GetParam().bytes);
}

// Pairing decides the count: 0xD83D 0xDE00 is one character and gives one '?', while the same
// units reversed are two unpaired halves and give two. For 0xD83D 0xD83D 0xDE00 the first unit
// alone is replaced, and the second still joins the third.
INSTANTIATE_TEST_SUITE_P(Table, UnencodableUnits,
                         ::testing::Values(OneWay{"cp1252_cjk", kCp1252, "a?b", U(u"a\u4E2Db")},
                                           OneWay{"cp1252_pair_is_one_character", kCp1252, "?", U(u"\xD83D\xDE00")},
                                           OneWay{"gbk_astral", kGbk, "\xD6\xD0?", U(u"\u4E2D\xD83D\xDE00")},
                                           OneWay{"cp932_hangul", kCp932, "?", U(u"\uD55C")},
                                           OneWay{"utf8_lone_high_surrogate", kUtf8, "a?b",
                                                  U(u"a\xD800"
                                                    u"b")},
                                           OneWay{"utf8_lone_high_at_end", kUtf8, "a?", U(u"a\xD800")},
                                           OneWay{"utf8_lone_low_surrogate", kUtf8, "?", U(u"\xDC00")},
                                           OneWay{"utf8_high_then_pair", kUtf8, "?\xF0\x9F\x98\x80",
                                                  U(u"\xD83D\xD83D\xDE00")},
                                           OneWay{"utf8_reversed_pair", kUtf8, "??", U(u"\xDE00\xD83D")}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CodePages, UnknownSelectorOrNullSourceConvertsNothing) {
  const auto units = U(u"text");
  for (int selector : {1, 2, 437, 12345, -1, 65000}) {
    std::vector<unsigned short> wide(4, kGuard);
    std::vector<char> narrow(4, '#');
    EXPECT_EQ(CGlobalFunction::MultiByteToWideChar("text", nullptr, 0, selector), 0) << selector;
    EXPECT_EQ(CGlobalFunction::MultiByteToWideChar("text", wide.data(), 4, selector), 0) << selector;
    EXPECT_EQ(CGlobalFunction::WideCharToMultiByte(units.c_str(), nullptr, 0, selector), 0) << selector;
    EXPECT_EQ(CGlobalFunction::WideCharToMultiByte(units.c_str(), narrow.data(), 4, selector), 0) << selector;
    // A return of 0 is also the answer for an empty text. The untouched buffer makes the
    // difference, as an empty text would have put a terminator here.
    EXPECT_EQ(wide[0], kGuard);
    EXPECT_EQ(narrow[0], '#');
  }
  // The selector is a valid one here, so the 0 can only come from the null source.
  EXPECT_EQ(CGlobalFunction::MultiByteToWideChar(nullptr, nullptr, 0, kUtf8), 0);
  EXPECT_EQ(CGlobalFunction::WideCharToMultiByte(nullptr, nullptr, 0, kUtf8), 0);
}

TEST(CodePages, FillingCallWritesAtMostSizeEvenInsideACharacter) {
  std::vector<unsigned short> wide(4, kGuard);
  // The character needs two units but there is room for one, so the high surrogate is written
  // alone and the return value is the number written, not the number needed.
  EXPECT_EQ(CGlobalFunction::MultiByteToWideChar("\xF0\x9F\x98\x80", wide.data(), 1, kUtf8), 1);
  EXPECT_EQ(wide[0], 0xD83D);
  EXPECT_EQ(wide[1], kGuard);

  std::vector<char> narrow(4, '#');
  const auto units = U(u"\u4E2D");
  EXPECT_EQ(CGlobalFunction::WideCharToMultiByte(units.c_str(), narrow.data(), 2, kUtf8), 2);
  // U+4E2D is 0xE4 0xB8 0xAD in UTF-8; size 2 cuts off the last byte. Reading three characters
  // back brings the untouched '#' into the comparison.
  EXPECT_EQ(std::string(narrow.data(), 3), "\xE4\xB8#");

  // With room to spare the text is terminated; an empty text is just the terminator.
  wide.assign(4, kGuard);
  // The terminator is written but not counted: 2 is returned and index 2 holds the 0. Index 3
  // keeps its guard, so the rest of the buffer is not cleared.
  EXPECT_EQ(CGlobalFunction::MultiByteToWideChar("ab", wide.data(), 4, kUtf8), 2);
  EXPECT_EQ(wide[2], 0);
  EXPECT_EQ(wide[3], kGuard);
  // Refilled so that the 0 expected at index 0 can only have been written by the next call.
  wide.assign(4, kGuard);
  EXPECT_EQ(CGlobalFunction::MultiByteToWideChar("", wide.data(), 4, kUtf8), 0);
  EXPECT_EQ(wide[0], 0);
}

}  // namespace
