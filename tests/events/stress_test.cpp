// Several threads register and unregister callbacks while the three simulated back-ends
// report events from threads of their own. Every event must reach each callback that
// was registered for its whole walk exactly once, and no callback twice.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/siblings/sim_timeline.h"
#include "tests/support/service_fixture.h"

namespace {

constexpr std::size_t kToggles = 12;    // callbacks switched on and off by the registrars
constexpr std::size_t kRegistrars = 4;  // each owns kToggles / kRegistrars of them
constexpr int kEventsPerBackend = 400;
constexpr std::size_t kWalks = 3 * std::size_t{kEventsPerBackend};  // one per event

// Each toggle's generation counts its transitions; generation % 4 is its phase.
enum Phase : unsigned { kOff = 0, kGoingOn = 1, kOn = 2, kGoingOff = 3 };
std::array<std::atomic<unsigned>, kToggles> g_generation{};

// Written by callbacks only, which the service runs one walk at a time under its lock;
// read after every thread has been joined.
struct WalkLog {
  std::array<unsigned, kToggles> generationAtStart{};
  std::array<int, kToggles> calls{};
  int selfRenewingCalls = 0;
};
std::vector<WalkLog> g_walks;
std::size_t g_walksBegun = 0;
std::size_t g_overflow = 0;
CNetConnectServiceImpl* g_service = nullptr;

WalkLog& CurrentWalk() { return g_walks[g_walksBegun - 1]; }

// Registered first and never removed, so it opens every walk.
bool First(int /*code*/, void* /*data*/) {
  if (g_walksBegun == kWalks) {
    ++g_overflow;  // more walks than events: counted, and logged over the last one
  } else {
    ++g_walksBegun;
  }
  for (std::size_t i = 0; i < kToggles; ++i) CurrentWalk().generationAtStart[i] = g_generation[i].load();
  return true;
}

template <std::size_t I>
bool Toggle(int /*code*/, void* /*data*/) {
  ++CurrentWalk().calls[I];
  return true;
}

// Leaves and rejoins the list from inside every call: it is always registered when a
// walk begins, so each walk calls it exactly once.
bool SelfRenewing(int /*code*/, void* /*data*/) {
  ++CurrentWalk().selfRenewingCalls;
  g_service->UnRegisterNetConnectEvent(&SelfRenewing);
  g_service->RegisterNetConnectEvent(&SelfRenewing);
  return true;
}

template <std::size_t... I>
constexpr std::array<NetConnectCallBackFun, sizeof...(I)> MakeToggles(std::index_sequence<I...>) {
  return {&Toggle<I>...};
}
constexpr auto kToggleFns = MakeToggles(std::make_index_sequence<kToggles>{});

std::vector<netconnect::sim::TimelineEvent> BusyTimeline() {
  std::vector<netconnect::sim::TimelineEvent> timeline;
  timeline.reserve(kWalks);
  for (const char* backend : {"dialup", "wlan", "ndis"}) {
    for (int i = 0; i < kEventsPerBackend; ++i) {
      netconnect::sim::TimelineEvent event;
      event.backend = backend;
      if (i % 4 == 3) {
        event.kind = netconnect::sim::TimelineEvent::Kind::State;
        event.records = {{"Profile", "Device", 2, 1, i}};
      } else {
        event.kind = netconnect::sim::TimelineEvent::Kind::Message;
        event.message = "message " + std::to_string(i);
      }
      timeline.push_back(event);
    }
  }
  return timeline;
}

class FanoutStress : public netconnect::test::ServiceTest {};

TEST_F(FanoutStress, EveryEventReachesEachCallbackRegisteredForItsWholeWalkExactlyOnce) {
  Start();
  service->Init();
  g_service = service.get();
  g_walks.assign(kWalks, WalkLog{});
  g_walksBegun = 0;
  g_overflow = 0;
  for (auto& g : g_generation) g = kOff;
  ASSERT_TRUE(service->RegisterNetConnectEvent(&First));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&SelfRenewing));

  netconnect::sim::TimelinePlayer player;
  std::atomic<bool> done{false};
  std::vector<std::thread> registrars;
  registrars.reserve(kRegistrars);
  for (std::size_t r = 0; r < kRegistrars; ++r) {
    registrars.emplace_back([&, r] {
      while (!done.load()) {
        for (std::size_t i = r; i < kToggles; i += kRegistrars) {
          auto& generation = g_generation[i];
          if (generation.load() % 4 == kOff) {
            ++generation;  // going on
            EXPECT_TRUE(service->RegisterNetConnectEvent(kToggleFns[i]));
            ++generation;  // on
          } else {
            ++generation;  // going off
            EXPECT_TRUE(service->UnRegisterNetConnectEvent(kToggleFns[i]));
            ++generation;  // off
          }
          std::this_thread::yield();
        }
      }
    });
  }
  player.Start(BusyTimeline());
  const bool finished = player.WaitUntilFinished(std::chrono::minutes(5));
  done = true;
  for (auto& t : registrars) t.join();
  player.Stop();
  ASSERT_TRUE(finished);

  ASSERT_EQ(g_overflow, 0u);
  ASSERT_EQ(g_walksBegun, kWalks);  // every event made exactly one walk
  EXPECT_EQ(player.Reported(), kWalks);

  int registeredThroughout = 0;
  for (std::size_t w = 0; w < kWalks; ++w) {
    const auto& walk = g_walks[w];
    ASSERT_EQ(walk.selfRenewingCalls, 1) << "walk " << w;
    for (std::size_t i = 0; i < kToggles; ++i) {
      const unsigned start = walk.generationAtStart[i];
      // The next walk began after this one ended; after the last, the final state.
      const unsigned after = w + 1 < kWalks ? g_walks[w + 1].generationAtStart[i] : g_generation[i].load();
      ASSERT_LE(walk.calls[i], 1) << "walk " << w << " toggle " << i;
      if (start != after) continue;  // it changed during the walk: at most once, as checked
      if (start % 4 == kOn) {
        ASSERT_EQ(walk.calls[i], 1) << "walk " << w << " toggle " << i << " registered throughout";
        ++registeredThroughout;
      } else if (start % 4 == kOff) {
        ASSERT_EQ(walk.calls[i], 0) << "walk " << w << " toggle " << i << " unregistered throughout";
      }
    }
  }
  // Without walks that had a toggle registered throughout, the check above meant nothing.
  EXPECT_GT(registeredThroughout, 0);

  for (auto fn : kToggleFns) service->UnRegisterNetConnectEvent(fn);
  service->OnDestroy();
  g_service = nullptr;
}

}  // namespace
