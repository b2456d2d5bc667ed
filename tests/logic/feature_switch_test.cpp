// The feature set: outside code fills it, IsFuncEnable tests a name exactly.
#include <gtest/gtest.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include <set>
#include <string>

namespace {

// Leaves the process-wide set as it found it.
class FeatureSwitch : public ::testing::Test {
 protected:
  void SetUp() override { m_saved.swap(CNetConnectLogic::m_setFuncEnable); }
  void TearDown() override { m_saved.swap(CNetConnectLogic::m_setFuncEnable); }

 private:
  std::set<std::string> m_saved;
};

TEST_F(FeatureSwitch, NullAndEmptyAreNeverEnabled) {
  EXPECT_FALSE(CNetConnectLogic::IsFuncEnable(nullptr));
  EXPECT_FALSE(CNetConnectLogic::IsFuncEnable(""));
  // Not even when the set holds an empty key.
  CNetConnectLogic::m_setFuncEnable = {"", "Roam"};
  EXPECT_FALSE(CNetConnectLogic::IsFuncEnable(nullptr));
  EXPECT_FALSE(CNetConnectLogic::IsFuncEnable(""));
  EXPECT_TRUE(CNetConnectLogic::IsFuncEnable("Roam"));
}

TEST_F(FeatureSwitch, OnlyTheExactNameMatches) {
  CNetConnectLogic::m_setFuncEnable = {"Roam", "RoamB", "Roa\xC3\xA9", "Z", "\xE2\x82\xAC"};
  struct Case {
    const char* name;
    bool enabled;
  };
  const Case cases[] = {
      {"Roam", true},         {"RoamB", true},    {"Roa\xC3\xA9", true}, {"Z", true},
      {"\xE2\x82\xAC", true},  // keys above 0x7F are found too: the order is on unsigned bytes
      {"roam", false},        {"ROAM", false},    {"Roa", false},        {"R", false},
      {"Roam ", false},       {" Roam", false},   {"Roaming", false},    {"RoamA", false},
      {"RoamC", false},       {"Roa\xC3", false}, {"z", false},          {"\xE2\x82", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CNetConnectLogic::IsFuncEnable(c.name), c.enabled);
  }
}

TEST_F(FeatureSwitch, FollowsInsertsAndErases) {
  EXPECT_FALSE(CNetConnectLogic::IsFuncEnable("Roam"));
  CNetConnectLogic::m_setFuncEnable.insert("Roam");
  EXPECT_TRUE(CNetConnectLogic::IsFuncEnable("Roam"));
  CNetConnectLogic::m_setFuncEnable.erase("Roam");
  EXPECT_FALSE(CNetConnectLogic::IsFuncEnable("Roam"));
}

}  // namespace
