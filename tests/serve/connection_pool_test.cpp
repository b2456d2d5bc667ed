// The connection pool's one rule: at its limit, the member idle the longest makes room,
// and members at work never do.
#include "host/serve/connection_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using netconnect::host::serve::ConnectionPool;

struct Named final : ConnectionPool::Member {
  Named(std::string n, std::string& evicted) : name(std::move(n)), log(evicted) {}
  void Evict() override { log += name; }
  std::string name;
  std::string& log;
};

TEST(ConnectionPool, EvictsTheLongestIdleAndNeverOneAtWork) {
  std::string evicted;
  const auto make = [&](const char* name) { return std::make_shared<Named>(name, evicted); };
  auto a = make("a"), b = make("b"), c = make("c"), d = make("d"), e = make("e");
  ConnectionPool pool(2);
  ASSERT_TRUE(pool.Join(a));
  ASSERT_TRUE(pool.Join(b));
  EXPECT_EQ(evicted, "");
  pool.Busy(a.get());
  ASSERT_TRUE(pool.Join(c));  // a is the oldest but at work
  EXPECT_EQ(evicted, "b");
  pool.Idle(a.get());  // idle again, and now the newest idle one
  ASSERT_TRUE(pool.Join(d));
  EXPECT_EQ(evicted, "bc");
  pool.Busy(a.get());
  pool.Busy(d.get());
  EXPECT_FALSE(pool.Join(e)) << "full of members at work, yet one was let in";
  EXPECT_EQ(evicted, "bc");
  pool.Leave(d.get());
  pool.Leave(d.get());  // leaving twice is nothing
  EXPECT_TRUE(pool.Join(e));
  EXPECT_EQ(pool.Size(), 2u);
  pool.EvictAll();
  EXPECT_EQ(evicted, "bcae");
  EXPECT_EQ(pool.Size(), 0u);
}

TEST(ConnectionPool, AMemberAlreadyDestroyedFreesItsPlaceQuietly) {
  std::string evicted;
  ConnectionPool pool(1);
  {
    auto gone = std::make_shared<Named>("gone", evicted);
    ASSERT_TRUE(pool.Join(gone));
  }
  auto next = std::make_shared<Named>("next", evicted);
  EXPECT_TRUE(pool.Join(next));
  EXPECT_EQ(evicted, "");
}

}  // namespace
