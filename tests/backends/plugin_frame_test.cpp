// The plugin frame every back-end derives from: QueryInterface answers from the table, for
// every id it lists and no other, only while the plugin serves, and never through a null
// out-pointer; the identity the host reads is the one the plugin was given.
#include <gtest/gtest.h>
#include <netconnect/backend/plugin_frame.h>

#include <ostream>

namespace netconnect::test {
namespace {

using netconnect::backend::OfferedInterface;

class Object final : public IBaseInterface {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
};

class TwoInterfaces final : public netconnect::backend::PluginFrame {
 public:
  explicit TwoInterfaces(bool serves) : PluginFrame("class-id", "TwoInterfaces"), m_serves(serves) {}
  Object first, second;

 private:
  std::span<const OfferedInterface> Interfaces() const override { return m_interfaces; }
  bool Serves() const override { return m_serves; }

  bool m_serves;
  const OfferedInterface m_interfaces[2] = {{7, &first}, {16391, &second}};
};

enum class Answer { First, Second, None };

struct QueryCase {
  const char* label;
  bool serves;
  int interfaceId;
  Answer answer;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.label; }

class FrameQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(FrameQuery, AnswersTheTablesObjectOrFalseWithNull) {
  const QueryCase& c = GetParam();
  TwoInterfaces plugin(c.serves);
  IBaseInterface* out = &plugin.second;  // a stale value the frame must overwrite
  const bool found = plugin.QueryInterface(c.interfaceId, &out);
  IBaseInterface* expected = nullptr;
  if (c.answer == Answer::First) expected = &plugin.first;
  if (c.answer == Answer::Second) expected = &plugin.second;
  EXPECT_EQ(found, expected != nullptr);
  EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameQuery,
                         ::testing::Values(QueryCase{"FirstRow", true, 7, Answer::First},
                                           QueryCase{"SecondRow", true, 16391, Answer::Second},
                                           QueryCase{"UnknownId", true, 8, Answer::None},
                                           QueryCase{"NegativeId", true, -7, Answer::None},
                                           QueryCase{"NotServingKnownId", false, 7, Answer::None},
                                           QueryCase{"NotServingUnknownId", false, 8, Answer::None}),
                         [](const ::testing::TestParamInfo<QueryCase>& param) { return param.param.label; });

TEST(Frame, NullOutPointerIsFalseAndIdentityIsTheGivenOne) {
  TwoInterfaces plugin(true);
  EXPECT_FALSE(plugin.QueryInterface(7, nullptr));
  EXPECT_STREQ(plugin.GetCLSID(), "class-id");
  EXPECT_STREQ(plugin.GetPluginName(), "TwoInterfaces");
  EXPECT_EQ(plugin.GetPluginType(), netconnect::backend::kSiblingPluginType);
  EXPECT_TRUE(plugin.Init());
  EXPECT_TRUE(plugin.IsAllowRelease());
}

}  // namespace
}  // namespace netconnect::test
