// A walk over a merged set yields every record of every back-end set, in the order
// dial-up, WLAN, NDIS, whatever shape the back-ends have: absent, null sets, empty
// sets first, in the middle or last. The same walk through the handle table gives
// the same records. Both merged sets share the cursor, so each case runs for both.
#include <functional>
#include <ostream>

#include "tests/recordset/twins.h"

namespace {

using netconnect::test::Absent;
using netconnect::test::Backend;
using netconnect::test::Names;
using netconnect::test::NullSet;
using netconnect::test::Records;
using netconnect::test::Twin;

struct Shape {
  const char* name;
  Backend dialup, wlan, ndis;
  Names viaSet;      // the records a MoveFirst / MoveNext walk yields
  Names viaHandles;  // the records EnumNextHandle delivers
  // When set, the merged set is built by hand from dial-up and WLAN, and NDIS's set
  // is added after this many records have been read.
  std::optional<std::size_t> addNdisAfter = std::nullopt;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

const Shape kShapes[] = {
    {"NoBackends", Absent(), Absent(), Absent(), {}, {}},
    {"NullSets", NullSet(), NullSet(), NullSet(), {}, {}},
    {"AllSetsEmpty", Records({}), Records({}), Records({}), {}, {}},
    {"EmptyFirstSet", Records({}), Records({"w1", "w2"}), Records({"n1"}), {"w1", "w2", "n1"}, {"w1", "w2", "n1"}},
    {"TwoOneZero", Records({"d1", "d2"}), Records({"w1"}), Records({}), {"d1", "d2", "w1"}, {"d1", "d2", "w1"}},
    {"TwoOneNoNdis", Records({"d1", "d2"}), Records({"w1"}), Absent(), {"d1", "d2", "w1"}, {"d1", "d2", "w1"}},
    {"EmptyMiddleSet", Records({"d1"}), Records({}), Records({"n1", "n2"}), {"d1", "n1", "n2"}, {"d1", "n1", "n2"}},
    {"NullMiddleSet", Records({"d1"}), NullSet(), Records({"n1"}), {"d1", "n1"}, {"d1", "n1"}},
    {"OnlyLastSetHasRecords", Records({}), Records({}), Records({"n1"}), {"n1"}, {"n1"}},
    // An add puts the position back on the first entry, so the walk goes on from
    // dial-up: the set walk reads WLAN again from its first record. EnumNextHandle
    // reads before it moves, so it first copies what dial-up stands on (past its end,
    // an all-zero record) before the same records follow.
    {"AddAfterTheWalkStarted",
     Records({"d1"}),
     Records({"w1", "w2"}),
     Records({"n1"}),
     {"d1", "w1", "w1", "w2", "n1"},
     {"d1", "w1", "", "w1", "w2", "n1"},
     2},
};

class MergedWalk : public netconnect::test::TwinTest, public ::testing::WithParamInterface<std::tuple<Twin, Shape>> {
 protected:
  void SetUp() override {
    const auto& [twin, shape] = GetParam();
    Start(netconnect::test::ScenarioOf(twin, shape.dialup, shape.wlan, shape.ndis));
  }
  netconnect::test::SetPtr Build() {
    const auto& [twin, shape] = GetParam();
    if (!shape.addNdisAfter) return netconnect::test::Query(twin, *service);
    auto merged = netconnect::test::NewMerged(twin);
    netconnect::test::AddFrom(twin, *merged, "dialup");
    netconnect::test::AddFrom(twin, *merged, "wlan");
    return merged;
  }
  // Called after each record read; adds NDIS's set when the case says so.
  void AfterRead(IRecordSet& merged, std::size_t readSoFar) {
    const auto& [twin, shape] = GetParam();
    if (shape.addNdisAfter == readSoFar) netconnect::test::AddFrom(twin, merged, "ndis");
  }
};

TEST_P(MergedWalk, MoveFirstAndMoveNextYieldEveryRecord) {
  const auto& [twin, shape] = GetParam();
  auto merged = Build();
  ASSERT_NE(merged, nullptr);

  Names seen;
  for (bool more = merged->MoveFirst(); more; more = merged->MoveNext()) {
    seen.push_back(netconnect::test::CurrentName(twin, *merged));
    AfterRead(*merged, seen.size());
    ASSERT_LT(seen.size(), 20u) << "walk does not end";
  }
  EXPECT_EQ(seen, shape.viaSet);
  // Past the last record the position is at the end and stays there.
  netconnect::test::ExpectDefaults(twin, *merged);
  EXPECT_FALSE(merged->MoveNext());
  netconnect::test::ExpectDefaults(twin, *merged);
}

TEST_P(MergedWalk, MoveFirstAnswersWhetherAnyBackendHasARecord) {
  const auto& [twin, shape] = GetParam();
  auto merged = Build();
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->MoveFirst(), !shape.viaSet.empty());
  // A second MoveFirst starts over from the first record.
  if (!shape.viaSet.empty()) {
    merged->MoveNext();
    ASSERT_TRUE(merged->MoveFirst());
    EXPECT_EQ(netconnect::test::CurrentName(twin, *merged), shape.viaSet.front());
  }
}

TEST_P(MergedWalk, EnumNextHandleDeliversTheSameRecords) {
  const auto& [twin, shape] = GetParam();
  auto merged = Build();
  ASSERT_NE(merged, nullptr);
  IRecordSet* handle = merged.get();
  service->SaveHandle(handle, netconnect::test::HandleKind(twin));
  ASSERT_TRUE(service->EnumInitHandle(handle, netconnect::test::HandleKind(twin)));

  Names seen;
  std::string name;
  int result = 0;
  while ((result = netconnect::test::NextFlat(twin, *service, handle, name)) == ENUM_NEXT_OK) {
    seen.push_back(name);
    AfterRead(*merged, seen.size());
    ASSERT_LT(seen.size(), 20u) << "walk does not end";
  }
  EXPECT_EQ(seen, shape.viaHandles);
  // An empty set answers 2 and stays active; a walk past its last record answers 3.
  const int end = shape.viaHandles.empty() ? ENUM_NEXT_EMPTY : ENUM_NEXT_NOT_ACTIVE;
  EXPECT_EQ(result, end);
  EXPECT_EQ(netconnect::test::NextFlat(twin, *service, handle, name), end);

  // The table owns the set now: CloseHandle releases it (and with it the back-end sets).
  EXPECT_TRUE(service->CloseHandle(merged.release()));
}

INSTANTIATE_TEST_SUITE_P(BackendShapes, MergedWalk,
                         ::testing::Combine(::testing::Values(Twin::Status, Twin::Devices),
                                            ::testing::ValuesIn(kShapes)),
                         [](const auto& test) {
                           return std::string(netconnect::test::TwinName(std::get<0>(test.param))) + "_" +
                                  std::get<1>(test.param).name;
                         });

}  // namespace
