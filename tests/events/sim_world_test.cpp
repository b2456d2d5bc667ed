// The simulated platform stays flat however long it runs: the scenario is shared, not
// copied per call, and the journal keeps only the latest calls.
#include "platform/siblings/sim_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using netconnect::sim::Call;
using netconnect::sim::World;

class SimWorld : public ::testing::Test {
 protected:
  // World is one instance shared by every test in the process, so the journal limit, trace hook
  // and scenario set here would otherwise carry over into the next test.
  void TearDown() override {
    World::Instance().SetJournalLimit(World::kDefaultJournalLimit);
    // The journal test's hook captures a local counter by reference, so it must not outlive that
    // test's body.
    World::Instance().SetTraceHook({});
    World::Instance().Load({});
  }
  static std::vector<std::string> Ops() {
    std::vector<std::string> ops;
    for (const auto& call : World::Instance().Journal()) ops.push_back(call.op);
    return ops;
  }
};

TEST_F(SimWorld, JournalKeepsTheLatestCallsUpToItsLimitAndNoneAtZero) {
  World& world = World::Instance();
  world.Load({});
  world.SetJournalLimit(3);
  for (const char* op : {"a", "b", "c", "d", "e"}) world.Record({"wlan", op, "", ""});
  // Five calls against a limit of 3 push out "a" and "b", leaving the rest oldest first.
  EXPECT_EQ(Ops(), (std::vector<std::string>{"c", "d", "e"}));
  world.SetJournalLimit(2);  // a smaller limit trims at once, oldest first
  EXPECT_EQ(Ops(), (std::vector<std::string>{"d", "e"}));

  int traced = 0;
  world.SetTraceHook([&](const Call&) { ++traced; });
  world.SetJournalLimit(0);
  world.Record({"wlan", "f", "", ""});
  // Empty means that "d" and "e", kept until now, are gone as well as "f" being left out.
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(traced, 1) << "the trace sees every call, journal or not";
}

TEST_F(SimWorld, ReadingTheScenarioSharesItInsteadOfCopying) {
  netconnect::sim::Scenario scenario;
  for (int i = 0; i < 1000; ++i) scenario.timeline.push_back({});
  World::Instance().Load(scenario);
  const auto first = World::Instance().Snapshot();
  const auto second = World::Instance().Snapshot();
  // Comparing addresses rather than contents is what tells sharing from an equal copy.
  EXPECT_EQ(first.get(), second.get());
  World::Instance().Load({});
  // This holds only if Load puts a new scenario in place instead of clearing the one that
  // snapshots still point to.
  EXPECT_EQ(first->timeline.size(), 1000u) << "a snapshot held across a Load stays whole";
  EXPECT_TRUE(World::Instance().Snapshot()->timeline.empty());
}

}  // namespace
