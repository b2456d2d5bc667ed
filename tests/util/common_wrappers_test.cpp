// The wrappers against the real common library: settings, conversions and the data
// directory, each in a test's own data directory.
#include <gtest/gtest.h>
#include <netconnect/util/common_wrappers.h>

#include <string>

#include "tests/common/data_dir_fixture.h"

namespace {

using netconnect::Utf16String;
using netconnect::test::U;

class CommonWrappers : public netconnect::test::DataDirTest {};

TEST_F(CommonWrappers, SettingRoundTripAndMissingOrEmptyValues) {
  // A missing setting and one stored as empty read alike, so a caller cannot tell them apart.
  EXPECT_TRUE(MyGetSetting(U(u"common"), U(u"missing")).empty());
  ASSERT_TRUE(SetSetting(U(u"common"), U(u"device"), U(u"WCDMA \"3G\" \U0001F4F6")));
  EXPECT_EQ(MyGetSetting(U(u"common"), U(u"device")), U(u"WCDMA \"3G\" \U0001F4F6"));
  ASSERT_TRUE(SetSetting(U(u"common"), U(u"device"), U(u"")));
  EXPECT_TRUE(MyGetSetting(U(u"common"), U(u"device")).empty());
}

TEST_F(CommonWrappers, FailedStoreIsPassedThrough) {
  // Overwrites the settings file so that the store fails. Reading from it then gives an empty
  // text, not an error.
  WriteFile(SettingsFile(), "not a database");
  EXPECT_FALSE(SetSetting(U(u"common"), U(u"device"), U(u"x")));
  EXPECT_TRUE(MyGetSetting(U(u"common"), U(u"device")).empty());
}

TEST_F(CommonWrappers, ConversionsRoundTripAndEmptySource) {
  // The literal is split because a hex escape takes in all hex digits that follow, and the "e"
  // would become part of \x9F.
  const std::string utf8 =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x98\x80";
  const Utf16String units = MyMultiByteToWideChar(utf8.c_str(), 65001);
  EXPECT_EQ(units, U(u"Gr\u00FC\u00DFe \U0001F600"));
  EXPECT_EQ(MyWideCharToMultiByte(units.c_str(), 65001), utf8);
  // Code page 1252 has one byte each for ü and ß but none for the emoji. Its two UTF-16 units
  // become a single question mark.
  EXPECT_EQ(MyWideCharToMultiByte(units.c_str(), 1252),
            "Gr\xFC\xDF"
            "e ?");
  EXPECT_TRUE(MyMultiByteToWideChar("", 65001).empty());
  EXPECT_TRUE(MyWideCharToMultiByte(U(u"").c_str(), 65001).empty());
  // Selector 4242 yields an empty text although the source has characters, so an empty result does
  // not prove an empty source.
  EXPECT_TRUE(MyMultiByteToWideChar("text", 4242).empty());
}

TEST_F(CommonWrappers, UserDataPathIsTheDirectoryAsWritten) {
  EXPECT_EQ(netconnect::ToUtf8(MyGetUserDataPath()), DataDir().string());
  // The second call sees the changed variable within the same process, and the trailing slash is
  // kept.
  netconnect::test::ScopedEnvironment trailing(netconnect::common::kDataDirVariable, "/srv/nc/");
  EXPECT_EQ(MyGetUserDataPath(), U(u"/srv/nc/"));
}

}  // namespace
