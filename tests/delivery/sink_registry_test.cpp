// The delivery rule: no lock held while a sink runs, Unregister waits for the sink's
// calls on other threads but never for its own, and never while it is delivering.
#include <gtest/gtest.h>
#include <netconnect/delivery/sink_registry.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/deadlock_watchdog.h"

namespace {

using netconnect::platform::SinkRegistry;
using netconnect::test::DeadlockWatchdog;

// A sink is whatever the test makes it do when it is called.
struct Sink {
  std::function<void(Sink&)> onCall = [](Sink&) {};
  std::atomic<int> calls{0};
  void Call() {
    ++calls;
    onCall(*this);
  }
};

void DeliverTo(SinkRegistry<Sink>& registry) {
  registry.Deliver([](Sink* sink) { sink->Call(); });
}

TEST(SinkRegistry, RegistersEachSinkOnceAndRefusesNullAndUnknown) {
  SinkRegistry<Sink> registry;
  Sink a, b;
  EXPECT_FALSE(registry.Register(nullptr));
  EXPECT_TRUE(registry.Register(&a));
  EXPECT_FALSE(registry.Register(&a));
  EXPECT_TRUE(registry.Register(&b));
  EXPECT_EQ(registry.Deliver([](Sink* sink) { sink->Call(); }), 2u);
  EXPECT_EQ(a.calls, 1);
  EXPECT_TRUE(registry.Unregister(&a));
  EXPECT_FALSE(registry.Unregister(&a));
  EXPECT_FALSE(registry.Unregister(nullptr));
  EXPECT_EQ(registry.Size(), 1u);
  EXPECT_TRUE(registry.Contains(&b));
}

TEST(SinkRegistry, ChangesDuringADeliveryFollowTheSnapshotRule) {
  SinkRegistry<Sink> registry;
  Sink first, removedByFirst, addedByFirst;
  first.onCall = [&](Sink&) {
    registry.Unregister(&removedByFirst);
    registry.Register(&addedByFirst);
  };
  registry.Register(&first);
  registry.Register(&removedByFirst);
  DeliverTo(registry);
  EXPECT_EQ(removedByFirst.calls, 0) << "a sink removed earlier in the delivery was still called";
  EXPECT_EQ(addedByFirst.calls, 0) << "a sink added during the delivery heard that same event";
  DeliverTo(registry);
  EXPECT_EQ(addedByFirst.calls, 1);
}

TEST(SinkRegistry, SinkMayUnregisterItselfAndDeliverAgainFromInsideItsCall) {
  DeadlockWatchdog watchdog("a sink unregistering itself inside a nested delivery");
  SinkRegistry<Sink> registry;
  Sink self;
  self.onCall = [&](Sink& me) {
    if (me.calls == 1) DeliverTo(registry);  // a nested delivery on the same thread
    registry.Unregister(&me);
  };
  registry.Register(&self);
  DeliverTo(registry);
  EXPECT_EQ(self.calls, 2);
  EXPECT_FALSE(registry.Contains(&self));
}

TEST(SinkRegistry, AThrowingSinkEndsTheDeliveryWithoutLeavingACallInFlight) {
  DeadlockWatchdog watchdog("unregistering a sink that threw");
  SinkRegistry<Sink> registry;
  Sink thrower, later;
  thrower.onCall = [](Sink&) { throw std::runtime_error("sink failed"); };
  registry.Register(&thrower);
  registry.Register(&later);
  std::thread reporter([&] { EXPECT_THROW(DeliverTo(registry), std::runtime_error); });
  reporter.join();
  EXPECT_EQ(later.calls, 0);
  EXPECT_TRUE(registry.Unregister(&thrower));  // would wait forever on a leaked count
}

// Unregister from outside any delivery returns only after the call running on another
// thread has ended: the sink may be destroyed at once.
TEST(SinkRegistry, UnregisterWaitsForTheSinksCallOnAnotherThread) {
  DeadlockWatchdog watchdog("unregistering while another thread delivers");
  SinkRegistry<Sink> registry;
  std::atomic<bool> inCall{false}, unregistering{false}, callEnded{false};
  Sink slow;
  slow.onCall = [&](Sink&) {
    inCall = true;
    while (!unregistering) std::this_thread::yield();
    // Give a faulty Unregister every chance to return while this call still runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    callEnded = true;
  };
  registry.Register(&slow);
  std::thread reporter([&] { DeliverTo(registry); });
  while (!inCall) std::this_thread::yield();
  unregistering = true;
  EXPECT_TRUE(registry.Unregister(&slow));
  EXPECT_TRUE(callEnded) << "Unregister returned while the sink was still being called";
  reporter.join();
}

// Two registries (two back-ends) deliver at once, and each call, once both are in
// flight, changes registrations on both. Waiting for the other thread's call from inside
// a delivery would deadlock every one of these.
struct CrossCase {
  const char* name;
  // Which sink each registry holds, and what a call does once both calls are in flight.
  bool oneSink;  // true: one sink in both, leaving both; false: a in first, b in second, each removing the other
};

class SinkRegistryAcrossTwoDeliveries : public ::testing::TestWithParam<CrossCase> {};

TEST_P(SinkRegistryAcrossTwoDeliveries, DoesNotDeadlock) {
  DeadlockWatchdog watchdog(std::string("two deliveries at once: ") + GetParam().name);
  for (int round = 0; round < 50; ++round) {
    SinkRegistry<Sink> first, second;
    std::atomic<int> inside{0};
    Sink a, b;
    const auto bothInFlight = [&] {
      ++inside;
      while (inside < 2) std::this_thread::yield();
    };
    if (GetParam().oneSink) {
      a.onCall = [&](Sink& me) {
        bothInFlight();
        first.Unregister(&me);
        second.Unregister(&me);
      };
      first.Register(&a);
      second.Register(&a);
    } else {
      a.onCall = [&](Sink&) {
        bothInFlight();
        second.Unregister(&b);
      };
      b.onCall = [&](Sink&) {
        bothInFlight();
        first.Unregister(&a);
      };
      first.Register(&a);
      second.Register(&b);
    }
    std::thread x([&] { DeliverTo(first); });
    std::thread y([&] { DeliverTo(second); });
    x.join();
    y.join();
    ASSERT_EQ(a.calls + b.calls, 2);
    EXPECT_EQ(first.Size() + second.Size(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SinkRegistryAcrossTwoDeliveries,
                         ::testing::Values(CrossCase{"OneSinkLeavingBoth", true},
                                           CrossCase{"TwoSinksRemovingEachOther", false}),
                         [](const ::testing::TestParamInfo<CrossCase>& param) {
                           return std::string(param.param.name);
                         });

// Deliveries from several threads while others register and unregister: a sink is never
// called after its Unregister (from outside a delivery) has returned.
TEST(SinkRegistry, RegisterUnregisterStormNeverCallsASinkAfterItsUnregisterReturned) {
  DeadlockWatchdog watchdog("register/unregister storm");
  SinkRegistry<Sink> registry;
  constexpr std::size_t kSinks = 8;
  std::vector<Sink> sinks(kSinks);
  std::vector<std::atomic<bool>> gone(kSinks);
  std::atomic<int> lateCalls{0};
  for (std::size_t i = 0; i < kSinks; ++i) {
    sinks[i].onCall = [&, i](Sink&) {
      if (gone[i]) ++lateCalls;
    };
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> reporters;
  reporters.reserve(3);
  for (int r = 0; r < 3; ++r) {
    reporters.emplace_back([&] {
      while (!stop) DeliverTo(registry);
    });
  }
  std::vector<std::thread> changers;
  changers.reserve(2);
  for (int c = 0; c < 2; ++c) {
    changers.emplace_back([&, c = static_cast<std::size_t>(c)] {
      for (int round = 0; round < 300; ++round) {
        for (std::size_t i = c; i < kSinks; i += 2) {
          gone[i] = false;
          registry.Register(&sinks[i]);
        }
        for (std::size_t i = c; i < kSinks; i += 2) {
          registry.Unregister(&sinks[i]);
          gone[i] = true;
        }
      }
    });
  }
  for (auto& t : changers) t.join();
  stop = true;
  for (auto& t : reporters) t.join();
  EXPECT_EQ(lateCalls, 0);
  EXPECT_EQ(registry.Size(), 0u);
}

}  // namespace
