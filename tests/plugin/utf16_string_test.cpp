// The project's UTF-16 string: its traits order units as unsigned 16-bit values and
// its bulk operations handle overlap; the UTF-8 bridges round-trip and mark bad input.
#include <gtest/gtest.h>
#include <netconnect/utf16_string.h>

#include <string>

namespace {

using netconnect::FromUtf8;
using netconnect::ToUtf16;
using netconnect::ToUtf8;
using netconnect::Utf16String;

TEST(Utf16String, OrdersUnitsAsUnsignedValuesNotBytes) {
  // 0x0100 > 0x00FF although its first byte in memory (little-endian) is smaller.
  const Utf16String high{0x0100};
  const Utf16String low{0x00FF};
  EXPECT_GT(high.compare(low), 0);
  EXPECT_LT(low.compare(high), 0);
  EXPECT_EQ(ToUtf16(u"WLAN").compare(ToUtf16(u"WLAN")), 0);
  EXPECT_LT(ToUtf16(u"WLA").compare(ToUtf16(u"WLAN")), 0);
}

TEST(Utf16String, OverlappingMovesKeepEveryUnit) {
  Utf16String text = ToUtf16(u"abcdef");
  text.insert(1, ToUtf16(u"XY"));  // moves "bcdef" right over itself
  EXPECT_EQ(text, ToUtf16(u"aXYbcdef"));
  text.erase(0, 3);  // moves "bcdef" left over itself
  EXPECT_EQ(text, ToUtf16(u"bcdef"));
  text.replace(1, 2, text.substr(2));
  EXPECT_EQ(text, ToUtf16(u"bdefef"));
}

TEST(Utf16String, UnitsOfValueZeroAreOrdinaryUnits) {
  const unsigned short raw[] = {'a', 0, 'b'};
  const Utf16String text(raw, 3);
  EXPECT_EQ(text.size(), 3u);
  EXPECT_NE(text, Utf16String(raw, 1));
}

struct BridgeCase {
  const char* name;
  std::string utf8;
  Utf16String utf16;
};

TEST(Utf16String, Utf8BridgesRoundTripEveryPlane) {
  const BridgeCase cases[] = {
      {"empty", "", {}},
      {"ascii", "WLAN", ToUtf16(u"WLAN")},
      {"two-byte",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       ToUtf16(u"Grüße")},
      {"three-byte", "\xE4\xB8\xAD", ToUtf16(u"中")},
      {"astral", "\xF0\x9F\x98\x80", Utf16String{0xD83D, 0xDE00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromUtf8(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.name;
  }
}

TEST(Utf16String, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b"),
            (Utf16String{'a', 0xFFFD, 'b'}));
  EXPECT_EQ(FromUtf8("\xC0\xAF"), (Utf16String{0xFFFD, 0xFFFD})) << "overlong form";
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), (Utf16String{0xFFFD, 0xFFFD, 0xFFFD})) << "encoded surrogate";
  EXPECT_EQ(FromUtf8("\xE4\xB8"), (Utf16String{0xFFFD, 0xFFFD})) << "cut sequence";
  EXPECT_EQ(ToUtf8(Utf16String{0xD800, 'x'}), "\xEF\xBF\xBDx") << "lone high surrogate";
  EXPECT_EQ(ToUtf8(Utf16String{0xDC00}), "\xEF\xBF\xBD") << "lone low surrogate";
}

}  // namespace
