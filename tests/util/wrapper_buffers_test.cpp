// The wrappers' buffer rule, seen from the common library's side: a sizing call, then
// one zeroed buffer one element longer than the size handed over; the result ends at
// that last element whatever the library writes; a negative size allocates nothing.
#include <gtest/gtest.h>
#include <netconnect/util/common_wrappers.h>

#include <climits>
#include <string>

#include "tests/util/fake_common_library.h"

namespace {

using netconnect::Utf16String;
using netconnect::test::fakecommon::State;

// Runs the setting, path and conversion wrappers against a fake library whose answers are set
// through State and whose calls are recorded there. A test sets the answers, calls a wrapper and
// then reads State().calls, where a sizing call with a null buffer and size 0 comes before the
// filling call. MyGetUserDataPath and SetSetting are the exceptions, with a single call and no
// sizing.
Utf16String U(std::u16string_view text) { return netconnect::ToUtf16(text); }
// Packs a number into a one-unit text, so that it can be compared in the same list as the strings
// of the call.
std::u16string S(int selector) { return std::u16string(1, static_cast<char16_t>(selector)); }

class WrapperBuffers : public ::testing::Test {
 protected:
  // State outlives a test, so answers and recorded calls must be cleared before the next one.
  void SetUp() override { netconnect::test::fakecommon::Reset(); }
};

TEST_F(WrapperBuffers, GetSettingSizesThenFillsAZeroedLongerBuffer) {
  State().sizeAnswer = 5;
  // The library fills all 5 units without a terminator; the extra zero unit ends the text.
  EXPECT_EQ(MyGetSetting(U(u"group"), U(u"item")), U(u"vvvvv"));
  ASSERT_EQ(State().calls.size(), 2u);
  EXPECT_TRUE(State().calls[0].nullBuffer);
  EXPECT_EQ(State().calls[0].size, 0);
  EXPECT_FALSE(State().calls[1].nullBuffer);
  EXPECT_EQ(State().calls[1].size, 5);
  // The size told is 5 but the buffer has 6 elements, and the sixth must be zero too, since it
  // ends a value that fills all 5.
  EXPECT_TRUE(State().calls[1].zeroedThroughExtraElement);
  for (const auto& call : State().calls) EXPECT_EQ(call.texts, (std::vector<std::u16string>{u"group", u"item"}));
}

TEST_F(WrapperBuffers, ValueThatGrewAfterSizingIsReadAgainWithRoomForIt) {
  State().sizeAnswer = 5;
  // Sized at 5, the value has 9 units by the time it is filled; the wrapper must notice and read
  // again with 9, which makes three calls.
  State().grownTo = 9;
  EXPECT_EQ(MyGetSetting(U(u"group"), U(u"item")), U(u"vvvvvvvvv"));
  ASSERT_EQ(State().calls.size(), 3u);
  EXPECT_EQ(State().calls[1].size, 5);
  EXPECT_EQ(State().calls[2].size, 9);
  EXPECT_TRUE(State().calls[2].zeroedThroughExtraElement);
}

TEST_F(WrapperBuffers, ValueThatShrankAfterSizingIsReadOnce) {
  State().sizeAnswer = 9;
  State().grownTo = 4;
  EXPECT_EQ(MyGetSetting(U(u"group"), U(u"item")), U(u"vvvv"));
  EXPECT_EQ(State().calls.size(), 2u);
}

TEST_F(WrapperBuffers, ValueThatKeepsGrowingEndsAfterBoundedReads) {
  State().sizeAnswer = 1;
  State().growsOnEveryFill = true;
  const Utf16String value = MyGetSetting(U(u"group"), U(u"item"));
  // Growth on every fill could keep the wrapper reading for ever; three to ten calls show that it
  // retries at least once and then gives up.
  EXPECT_LE(State().calls.size(), 10u);
  EXPECT_GE(State().calls.size(), 3u);
  EXPECT_EQ(value, Utf16String(value.size(), 'v'));
}

TEST_F(WrapperBuffers, EmptySettingStillCallsTwice) {
  State().sizeAnswer = 0;
  EXPECT_TRUE(MyGetSetting(U(u"group"), U(u"item")).empty());
  ASSERT_EQ(State().calls.size(), 2u);
  EXPECT_EQ(State().calls[1].size, 0);
  EXPECT_TRUE(State().calls[1].zeroedThroughExtraElement);
}

TEST_F(WrapperBuffers, ResultEndsAtTheFirstZeroTheLibraryLeft) {
  State().sizeAnswer = 6;
  State().fillWholeSize = false;  // the library writes nothing: the zeroed buffer shows through
  EXPECT_TRUE(MyGetSetting(U(u"g"), U(u"n")).empty());
  EXPECT_TRUE(MyMultiByteToWideChar("x", 65001).empty());
  EXPECT_TRUE(MyWideCharToMultiByte(U(u"x").c_str(), 65001).empty());
}

TEST_F(WrapperBuffers, NegativeSizeGivesEmptyTextWithoutASecondCall) {
  for (int negative : {-1, -1000, INT_MIN}) {
    // SetUp runs once for the whole loop, so the calls are cleared here; otherwise the count of
    // three, one sizing call per wrapper, would hold only in the first round.
    netconnect::test::fakecommon::Reset();
    State().sizeAnswer = negative;
    EXPECT_TRUE(MyGetSetting(U(u"g"), U(u"n")).empty());
    EXPECT_TRUE(MyMultiByteToWideChar("text", 65001).empty());
    EXPECT_TRUE(MyWideCharToMultiByte(U(u"text").c_str(), 65001).empty());
    ASSERT_EQ(State().calls.size(), 3u) << negative;
    for (const auto& call : State().calls) EXPECT_TRUE(call.nullBuffer) << call.op;
  }
}

TEST_F(WrapperBuffers, ConversionsPassTextAndSelectorUnchanged) {
  State().sizeAnswer = 3;
  EXPECT_EQ(MyMultiByteToWideChar("abc", 936), U(u"www"));
  EXPECT_EQ(MyWideCharToMultiByte(U(u"xyz").c_str(), 1252), "nnn");
  // Calls 0 and 2 are the sizing calls of the two conversions, so 1 and 3 are the ones that fill.
  ASSERT_EQ(State().calls.size(), 4u);
  EXPECT_EQ(State().calls[1].op, "MultiByteToWideChar");
  EXPECT_EQ(State().calls[1].texts, (std::vector<std::u16string>{u"abc", S(936)}));
  EXPECT_EQ(State().calls[1].size, 3);
  EXPECT_TRUE(State().calls[1].zeroedThroughExtraElement);
  EXPECT_EQ(State().calls[3].op, "WideCharToMultiByte");
  EXPECT_EQ(State().calls[3].texts, (std::vector<std::u16string>{u"xyz", S(1252)}));
  EXPECT_EQ(State().calls[3].size, 3);
  EXPECT_TRUE(State().calls[3].zeroedThroughExtraElement);
}

TEST_F(WrapperBuffers, UserDataPathHandsOver260AndReadsAtMostThat) {
  // All 260 units are filled, so the text can end only at the extra zero element.
  EXPECT_EQ(MyGetUserDataPath(), Utf16String(260, 'd'));
  ASSERT_EQ(State().calls.size(), 1u);
  EXPECT_EQ(State().calls[0].size, 260);
  EXPECT_TRUE(State().calls[0].zeroedThroughExtraElement);
}

TEST_F(WrapperBuffers, SetSettingPassesTheTextsInOrderAndTheAnswerUnchanged) {
  State().setAnswer = false;
  EXPECT_FALSE(SetSetting(U(u"first"), U(u"second"), U(u"value")));
  State().setAnswer = true;
  EXPECT_TRUE(SetSetting(U(u"first"), U(u"second"), U(u"")));
  ASSERT_EQ(State().calls.size(), 2u);
  EXPECT_EQ(State().calls[0].texts, (std::vector<std::u16string>{u"first", u"second", u"value"}));
  EXPECT_EQ(State().calls[1].texts, (std::vector<std::u16string>{u"first", u"second", u""}));
}

}  // namespace
