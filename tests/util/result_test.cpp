// A Result carries its value or its reason, never both, and never hands out the absent one.
#include <gtest/gtest.h>
#include <netconnect/util/result.h>

#include <memory>
#include <string>

namespace netconnect {
namespace {

Result<std::string, std::string> Named(bool good) {
  // Value and reason of one type: only Fail makes a reason.
  if (!good) return Fail(std::string("no name"));
  return std::string("wlan0");
}

TEST(Result, KeepsAValueAndAReasonOfTheSameTypeApart) {
  const auto good = Named(true);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, "wlan0");
  const auto bad = Named(false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.Error(), "no name");
  EXPECT_EQ(bad.ValueOr("none"), "none");
}

TEST(Result, AFailedResultEqualsNoValueEvenItsOwnCode) {
  const Result<int> failed = Fail(Failure{7, "seven"});
  EXPECT_FALSE(failed == 7);
  EXPECT_FALSE(failed == 0);
  EXPECT_TRUE(Result<int>(7) == 7);
}

TEST(Result, HandsAMoveOnlyValueOver) {
  Result<std::unique_ptr<int>> made = std::make_unique<int>(3);
  ASSERT_TRUE(made);
  const std::unique_ptr<int> taken = std::move(*made);
  EXPECT_EQ(*taken, 3);
}

TEST(Result, AnOperationWithoutValueSucceedsOrSaysWhy) {
  const Result<void> done;
  EXPECT_TRUE(done);
  const Result<void> refused = Fail(Failure{3, "busy"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Error(), (Failure{3, "busy"}));
}

TEST(ResultDeathTest, ReadingTheAbsentHalfStopsTheProcess) {
  const Result<std::string> failed = Fail(Failure{1, "gone"});
  EXPECT_DEATH((void)*failed, "");
  const Result<std::string> good = std::string("here");
  EXPECT_DEATH((void)good.Error(), "");
  const Result<void> done;
  EXPECT_DEATH((void)done.Error(), "");
}

}  // namespace
}  // namespace netconnect
