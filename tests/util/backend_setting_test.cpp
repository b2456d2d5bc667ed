// The back-ends' settings reader, which asks the common library itself, against the
// plugin's on the same scripted library: the same calls with the same buffers, and the
// same answer, whatever the library does between sizing and filling.
#include <gtest/gtest.h>
#include <netconnect/util/common_wrappers.h>

#include <climits>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "backends/common/common_setting.h"
#include "tests/util/fake_common_library.h"

namespace {

using netconnect::Utf16String;
using netconnect::test::fakecommon::Call;
using netconnect::test::fakecommon::Script;
using netconnect::test::fakecommon::State;

// The defaults match those of Script, so a case names just what differs. A grownTo of -1 means the
// length does not change after sizing.
struct ScriptCase {
  const char* label;
  int sizeAnswer;
  int grownTo = -1;
  bool growsOnEveryFill = false;
  bool fillWholeSize = true;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.label; }

struct Reading {
  Utf16String value;
  std::vector<Call> calls;
};

template <typename Read>
Reading ReadScripted(const ScriptCase& c, Read read) {
  // Both readers share one global script, so calls and settings left by the previous reading must
  // go first.
  netconnect::test::fakecommon::Reset();
  Script& script = State();
  script.sizeAnswer = c.sizeAnswer;
  script.grownTo = c.grownTo;
  script.growsOnEveryFill = c.growsOnEveryFill;
  script.fillWholeSize = c.fillWholeSize;
  // The call list starts empty and is copied on the next line, because the calls exist only once
  // read has run.
  Reading reading{read(), {}};
  reading.calls = State().calls;
  return reading;
}

class BackendSetting : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(BackendSetting, AsksAndAnswersAsThePluginsReader) {
  const Reading plugin = ReadScripted(
      GetParam(), [] { return MyGetSetting(netconnect::FromUtf8("modem"), netconnect::FromUtf8("port")); });
  const Reading backend = ReadScripted(GetParam(), [] {
    // The largest possible bound keeps the limit out of play, as the plugin's reader is given
    // none.
    return netconnect::backends::CommonSetting("modem", "port", std::numeric_limits<std::size_t>::max());
  });
  EXPECT_EQ(backend.value, plugin.value);
  // Must stop the test on a mismatch, since the loop indexes both lists by the plugin's count.
  ASSERT_EQ(backend.calls.size(), plugin.calls.size());
  for (std::size_t i = 0; i < plugin.calls.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(backend.calls[i].op, plugin.calls[i].op);
    EXPECT_EQ(backend.calls[i].nullBuffer, plugin.calls[i].nullBuffer);
    EXPECT_EQ(backend.calls[i].size, plugin.calls[i].size);
    EXPECT_EQ(backend.calls[i].zeroedThroughExtraElement, plugin.calls[i].zeroedThroughExtraElement);
    EXPECT_EQ(backend.calls[i].texts, plugin.calls[i].texts);
  }
}

// GrewAfterSizing sizes at 5 and is told 9 by the fill; ShrankAfterSizing sizes at 9 and gets 4.
// KeepsGrowing answers one more than the room at each fill, so no buffer is ever enough and both
// readers must give up after the same number of calls.
INSTANTIATE_TEST_SUITE_P(Scripts, BackendSetting,
                         ::testing::Values(ScriptCase{"Value", 5}, ScriptCase{"Empty", 0},
                                           ScriptCase{"GrewAfterSizing", 5, 9}, ScriptCase{"ShrankAfterSizing", 9, 4},
                                           ScriptCase{"KeepsGrowing", 1, -1, true},
                                           ScriptCase{"FilledWithNothing", 6, -1, false, false},
                                           ScriptCase{"NegativeSize", -1}, ScriptCase{"MostNegativeSize", INT_MIN}),
                         [](const ::testing::TestParamInfo<ScriptCase>& param) { return param.param.label; });

// A value longer than the caller's bound is no value, and is never read into a buffer.
TEST(BackendSettingBound, LongerThanTheBoundAnswersEmptyWithoutFilling) {
  // The bound is inclusive: a length of 8 with a bound of 8 is still read in full.
  const Reading atBound = ReadScripted({"AtBound", 8}, [] { return netconnect::backends::CommonSetting("g", "n", 8); });
  EXPECT_EQ(atBound.value, Utf16String(8, 'v'));
  const Reading past = ReadScripted({"Past", 9}, [] { return netconnect::backends::CommonSetting("g", "n", 8); });
  EXPECT_TRUE(past.value.empty());
  // The single call is the sizing one, with a null buffer. Its answer of 9 already rules the value
  // out.
  ASSERT_EQ(past.calls.size(), 1u);
  EXPECT_TRUE(past.calls[0].nullBuffer);
  const Reading grewPast =
      ReadScripted({"GrewPast", 5, 9}, [] { return netconnect::backends::CommonSetting("g", "n", 8); });
  // The sizing answer of 5 is within the bound, so one fill takes place. That fill reports 9, over
  // the limit of 8, and no third call with a larger buffer follows.
  EXPECT_TRUE(grewPast.value.empty());
  EXPECT_EQ(grewPast.calls.size(), 2u);
}

}  // namespace
