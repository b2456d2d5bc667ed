// The settings store keeps every text exactly, keys by both names, and follows the
// buffer rule of its sizing and filling calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/data_dir_fixture.h"
#include "tests/common/settings_helpers.h"

namespace {

using netconnect::Utf16String;
using netconnect::test::Store;
using netconnect::test::Stored;
using netconnect::test::U;

// Puts each text of a table through the settings store, first as a value and then as both names,
// and checks with fixed pairs how keys, replacement, null arguments, buffer sizes and directory
// creation behave. Most checks go through the Store and Stored helpers. The ones about lengths and
// buffers call CGlobalFunction directly, where a null buffer with size 0 asks only for the length.
// The first write must find no data directory, because one test checks that this write creates it.
struct TextCase {
  const char* name;
  Utf16String text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Starts at 1 because the names and the value are passed as zero-terminated text, so a zero unit
// would end it early. The result is 31 units from 0x01 to 0x1F plus 0x7F, 32 in all.
Utf16String ControlCharacters() {
  Utf16String text;
  for (unsigned short c = 1; c < 0x20; ++c) text.push_back(c);
  text.push_back(0x7F);
  return text;
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. The three code points of astral_plane take two units each, which makes 8 units with
// the two spaces. Unpaired surrogates have no valid UTF-8 form, so they would not survive a strict
// conversion on the way.
std::vector<TextCase> Texts() {
  return {
      {"empty", U(u"")},
      {"plain", U(u"WCDMA")},
      {"quotes", U(u"\"double\" 'single' `back`")},
      {"sql_injection", U(u"'; DROP TABLE settings; --")},
      {"sql_wildcards", U(u"% _ \\ ?1 :name @x $y")},
      {"control_characters", ControlCharacters()},
      {"astral_plane", U(u"\U0001F600 \U00010000 \U0010FFFF")},
      {"unpaired_surrogates", U(u"\xD800 x \xDFFF")},
      {"bmp_mix", U(u"Gr\u00FC\u00DFe \u4E2D\u6587 \uFFFD \uFEFF")},
      {"long", Utf16String(100000, 'x')},
  };
}

class SettingsRoundTrip : public netconnect::test::DataDirTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SettingsRoundTrip, AsValueAndAsBothNames) {
  const Utf16String& text = GetParam().text;
  ASSERT_TRUE(Store(U(u"group"), U(u"item"), text));
  EXPECT_EQ(Stored(U(u"group"), U(u"item")), text);

  // The empty text is not tried as a name here; NullNamesAndValueCountAsEmpty covers empty names.
  if (text.empty()) return;
  // The prefix makes this value differ from the one under group and item, so a mix-up of the two
  // rows would show.
  ASSERT_TRUE(Store(text, text, U(u"value of ") + text));
  EXPECT_EQ(Stored(text, text), U(u"value of ") + text);
  // The table is still there and whole after a hostile name.
  EXPECT_EQ(Stored(U(u"group"), U(u"item")), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, SettingsRoundTrip, ::testing::ValuesIn(Texts()),
                         [](const auto& p) { return std::string(p.param.name); });

class SettingsStore : public netconnect::test::DataDirTest {};

TEST_F(SettingsStore, KeysAreBothNamesExactly) {
  // "ab" with "c" and "a" with "bc" both join to "abc", so a key made by plain joining would let
  // the second write replace the first. The other two pairs differ from the second only in case
  // and in order.
  ASSERT_TRUE(Store(U(u"ab"), U(u"c"), U(u"1")));
  ASSERT_TRUE(Store(U(u"a"), U(u"bc"), U(u"2")));
  ASSERT_TRUE(Store(U(u"A"), U(u"bc"), U(u"3")));
  ASSERT_TRUE(Store(U(u"bc"), U(u"a"), U(u"4")));
  EXPECT_EQ(Stored(U(u"ab"), U(u"c")), U(u"1"));
  EXPECT_EQ(Stored(U(u"a"), U(u"bc")), U(u"2"));
  EXPECT_EQ(Stored(U(u"A"), U(u"bc")), U(u"3"));
  EXPECT_EQ(Stored(U(u"bc"), U(u"a")), U(u"4"));
  EXPECT_EQ(CGlobalFunction::GetSetting(U(u"a").c_str(), U(u"b").c_str(), nullptr, 0), 0);
}

TEST_F(SettingsStore, LaterWriteReplacesTheValue) {
  ASSERT_TRUE(Store(U(u"g"), U(u"n"), U(u"a much longer first value")));
  // The second value is shorter on purpose: overwriting in place without cutting would read back
  // as "shorth longer first value".
  ASSERT_TRUE(Store(U(u"g"), U(u"n"), U(u"short")));
  EXPECT_EQ(Stored(U(u"g"), U(u"n")), U(u"short"));
}

TEST_F(SettingsStore, NullNamesAndValueCountAsEmpty) {
  ASSERT_TRUE(CGlobalFunction::SetSetting(nullptr, nullptr, nullptr));
  // Lands on the same key as the null names above, so the read through null names finds the one
  // unit "x" and answers 1.
  ASSERT_TRUE(Store(U(u""), U(u""), U(u"x")));
  EXPECT_EQ(CGlobalFunction::GetSetting(nullptr, nullptr, nullptr, 0), 1);
}

TEST_F(SettingsStore, FillingCallWritesAtMostSizeAndTerminatesWhenThereIsRoom) {
  ASSERT_TRUE(Store(U(u"g"), U(u"n"), U(u"DialUp")));
  std::vector<unsigned short> buffer(10, netconnect::test::kUntouched);

  // The answer is the whole length, above the room given: the caller can tell it was cut.
  EXPECT_EQ(CGlobalFunction::GetSetting(U(u"g").c_str(), U(u"n").c_str(), buffer.data(), 3), 6);
  // All three units of room went to text and none to a terminator; the fourth still holds the fill
  // value.
  EXPECT_EQ(Utf16String(buffer.data(), 4), U(u"Dia") + Utf16String(1, netconnect::test::kUntouched));

  buffer.assign(10, netconnect::test::kUntouched);
  // Six units and a terminator at index 6 fit into 8, and index 7 must stay as it was, so the rest
  // of the buffer is not cleared.
  EXPECT_EQ(CGlobalFunction::GetSetting(U(u"g").c_str(), U(u"n").c_str(), buffer.data(), 8), 6);
  EXPECT_EQ(Utf16String(buffer.data()), U(u"DialUp"));
  EXPECT_EQ(buffer[7], netconnect::test::kUntouched);

  buffer.assign(10, netconnect::test::kUntouched);
  // With size 0 even a real buffer gets nothing, not even a terminator, yet the full length is
  // answered.
  EXPECT_EQ(CGlobalFunction::GetSetting(U(u"g").c_str(), U(u"n").c_str(), buffer.data(), 0), 6);
  EXPECT_EQ(buffer[0], netconnect::test::kUntouched);
}

TEST_F(SettingsStore, FirstWriteCreatesThePrivateDirectoryAndFile) {
  ASSERT_FALSE(std::filesystem::exists(DataDir()));
  ASSERT_TRUE(Store(U(u"g"), U(u"n"), U(u"v")));
  EXPECT_TRUE(std::filesystem::is_regular_file(SettingsFile()));
  const auto perms = std::filesystem::status(DataDir()).permissions();
  // Keeps only the group and other bits: mode 0700 leaves none and passes, while 0750 would leave
  // 0050 and fail.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST_F(SettingsStore, NestedDataDirectoryIsCreatedWhole) {
  // Replaces the fixture's directory with one three levels below the root, and the trailing slash
  // must not add a level of its own.
  netconnect::test::ScopedEnvironment env(netconnect::common::kDataDirVariable, (Root() / "a" / "b" / "c/").string());
  ASSERT_TRUE(Store(U(u"g"), U(u"n"), U(u"v")));
  EXPECT_TRUE(std::filesystem::is_regular_file(Root() / "a" / "b" / "c" / netconnect::common::kSettingsFileName));
  EXPECT_EQ(Stored(U(u"g"), U(u"n")), U(u"v"));
}

}  // namespace
