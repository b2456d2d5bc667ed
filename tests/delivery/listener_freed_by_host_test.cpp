// A listener on two back-ends leaves from inside its own call and hands its destruction
// to the host's thread, which unregisters it once more and deletes it. The second
// Unregister, of a sink already removed, must still wait for the call the other back-end
// had already begun, or that call runs on freed memory.
#include <gtest/gtest.h>
#include <netconnect/delivery/sink_registry.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "tests/support/deadlock_watchdog.h"

namespace {

using netconnect::platform::SinkRegistry;
using netconnect::test::DeadlockWatchdog;

std::atomic<bool> g_listenerDeleted{false};
std::atomic<bool> g_calledAfterDelete{false};

struct Listener {
  ~Listener() { g_listenerDeleted = true; }
  std::atomic<int> heard{0};  // touched by every call: freed memory under the address sanitizer
};

// Bounded wait for the host's delete; a registry that waits correctly keeps it from
// coming, and the call then goes on after the bound.
void WaitForTheDeleteOrGiveUp() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (!g_listenerDeleted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ListenerFreedByTheHost, IsNotCalledAfterTheHostsUnregisterReturned) {
  DeadlockWatchdog watchdog("the host unregistering a listener that already left");
  g_listenerDeleted = false;
  g_calledAfterDelete = false;
  SinkRegistry<Listener> first, second;  // two back-ends
  auto* listener = new Listener;
  first.Register(listener);
  second.Register(listener);

  std::latch secondCallBegun(1);
  std::promise<Listener*> handedOver;
  // The second back-end's report has begun when the first one reports "disconnected".
  std::thread secondBackend([&] {
    second.Deliver([&](Listener* sink) {
      secondCallBegun.count_down();
      WaitForTheDeleteOrGiveUp();
      if (g_listenerDeleted) g_calledAfterDelete = true;
      ++sink->heard;
    });
  });
  std::thread firstBackend([&] {
    secondCallBegun.wait();
    first.Deliver([&](Listener* sink) {
      // "disconnected": the listener leaves both back-ends and must not free itself here.
      ++sink->heard;
      first.Unregister(sink);
      second.Unregister(sink);
      handedOver.set_value(sink);
    });
  });

  // The host's thread: unregister before freeing, as the delivery rule says.
  Listener* leaving = handedOver.get_future().get();
  EXPECT_FALSE(first.Unregister(leaving));
  EXPECT_FALSE(second.Unregister(leaving));
  delete leaving;
  firstBackend.join();
  secondBackend.join();
  EXPECT_FALSE(g_calledAfterDelete) << "the second back-end called the listener after the host deleted it";
}

// A sink already removed, unregistered again from inside a delivery on another thread,
// waits for nothing: that thread may be the one the call in flight waits for.
TEST(ListenerFreedByTheHost, AnUnregisterFromInsideADeliveryStillNeverWaits) {
  DeadlockWatchdog watchdog("a second Unregister inside a delivery");
  SinkRegistry<Listener> first, second;
  Listener listener;
  first.Register(&listener);
  second.Register(&listener);
  std::latch inSecond(1), firstDone(1);
  std::thread secondBackend([&] {
    second.Deliver([&](Listener*) {
      inSecond.count_down();
      firstDone.wait();  // ends only once the other thread's Unregister has returned
    });
  });
  inSecond.wait();
  std::thread firstBackend([&] {
    first.Deliver([&](Listener* sink) {
      EXPECT_TRUE(second.Unregister(sink));
      EXPECT_FALSE(second.Unregister(sink));
    });
    firstDone.count_down();
  });
  firstBackend.join();
  secondBackend.join();
  EXPECT_EQ(second.Size(), 0u);
}

}  // namespace
