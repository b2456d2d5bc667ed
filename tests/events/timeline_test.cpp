// The simulated back-ends report their timeline from threads of their own, to the sinks
// registered at that moment, and never after a sink's unregistration has returned.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_timeline.h"
#include "tests/events/event_helpers.h"
#include "tests/support/deadlock_watchdog.h"
#include "tests/support/service_fixture.h"

namespace {

using netconnect::test::DeadlockWatchdog;
using netconnect::test::MessageEvent;

// Collects what back-ends report, from whichever thread reports it.
class Recorder final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus* status) override {
    Add(status != nullptr && status->MoveFirst() ? "state " + std::to_string(status->GetConnectState()) : "state ?");
  }
  void OnConnectMessage(const unsigned short* text) override { Add(text ? netconnect::ToUtf8(text) : "<null>"); }
  std::vector<std::string> Seen() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }
  std::vector<std::string> SeenFrom(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& s : Seen()) {
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    }
    return out;
  }

 private:
  void Add(std::string text) {
    std::lock_guard lock(m_mutex);
    m_seen.push_back(std::move(text));
  }
  mutable std::mutex m_mutex;
  std::vector<std::string> m_seen;
};

class Timeline : public netconnect::test::ServiceTest {};

// Many events taking turns across the back-ends, and what they report with dial-up absent,
// in the timeline's order. With `offsetsFrom`, timed by offsets four to a millisecond.
struct InterleavedTimeline {
  std::vector<netconnect::sim::TimelineEvent> timeline;
  std::vector<std::string> reported;
};
InterleavedTimeline Interleaved(std::optional<int> offsetsFrom) {
  const char* const backends[] = {"wlan", "ndis", "dialup", "ndis", "wlan", "wlan"};
  InterleavedTimeline out;
  for (int i = 0; i < 600; ++i) {
    const std::string backend = backends[i % 6];
    out.timeline.push_back(MessageEvent(backends[i % 6], backend + " " + std::to_string(i)));
    if (offsetsFrom) out.timeline.back().atMs = *offsetsFrom + i / 4;
    if (backend != "dialup") out.reported.push_back(out.timeline.back().message);
  }
  return out;
}

TEST_F(Timeline, EachBackendReportsItsEventsInOrderFromItsOwnThread) {
  Start();
  Recorder recorder;
  ASSERT_TRUE(service->RegisterNetConnectEvent(&recorder));
  netconnect::sim::TimelineEvent state;
  state.backend = "ndis";
  state.delayMs = 5;
  state.records = {{"LTE", "Modem", 2, 2, 64}};
  netconnect::sim::TimelinePlayer player;
  player.Start({MessageEvent("wlan", "wlan 1", 10), MessageEvent("ndis", "ndis 1"), MessageEvent("wlan", "wlan 2", 5),
                state, MessageEvent("wlan", "wlan 3"), MessageEvent("elsewhere", "nobody reports this")});
  ASSERT_TRUE(player.WaitUntilFinished(std::chrono::minutes(1)));
  EXPECT_EQ(player.Reported(), 5u);
  EXPECT_EQ(recorder.SeenFrom("wlan"), (std::vector<std::string>{"wlan 1", "wlan 2", "wlan 3"}));
  EXPECT_EQ(recorder.SeenFrom("ndis"), (std::vector<std::string>{"ndis 1"}));
  EXPECT_EQ(recorder.SeenFrom("state"), (std::vector<std::string>{"state 2"}));
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&recorder));
}

TEST_F(Timeline, ScenarioTimelineReachesTheServicesCallbacks) {
  netconnect::sim::Scenario s;
  s.timeline = {MessageEvent("dialup", "dialling"), MessageEvent("wlan", "scanning")};
  s.ndis.present = false;
  s.timeline.push_back(MessageEvent("ndis", "absent back-ends report nothing"));
  Start(s);
  service->Init();
  static std::atomic<int> received{0};
  received = 0;
  const NetConnectCallBackFun count = [](int, void*) {
    ++received;
    return true;
  };
  ASSERT_TRUE(service->RegisterNetConnectEvent(count));
  netconnect::sim::TimelinePlayer player;
  player.Start();  // the current scenario's timeline
  ASSERT_TRUE(player.WaitUntilFinished(std::chrono::minutes(1)));
  EXPECT_EQ(received.load(), 2);
  player.Stop();
  service->OnDestroy();
}

TEST_F(Timeline, StopReturnsAtOnceWhateverDelaysArePendingAndReportsNothingLater) {
  Start();
  Recorder recorder;
  ASSERT_TRUE(service->RegisterNetConnectEvent(&recorder));
  {
    netconnect::sim::TimelinePlayer player;
    player.Start({MessageEvent("wlan", "now"), MessageEvent("wlan", "in an hour", 3600 * 1000),
                  MessageEvent("dialup", "tomorrow", 86400 * 1000)});
    while (recorder.Seen().empty()) std::this_thread::yield();
    EXPECT_FALSE(player.Finished());
    player.Stop();  // would wait an hour with a plain sleep
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(player.Reported(), 1u);
    player.Start({MessageEvent("ndis", "again", 3600 * 1000)});
  }  // the destructor stops a running play too
  EXPECT_EQ(recorder.Seen(), (std::vector<std::string>{"now"}));
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&recorder));
}

// A timeline of offsets from its start (a recording) comes out in its own order across
// the back-ends' threads, however fast it is played; absent back-ends hold nothing up.
TEST_F(Timeline, OffsetsFromTheStartAreReportedInTheTimelinesOrderAtAnySpeed) {
  netconnect::sim::Scenario scenario;
  scenario.dialup.present = false;
  Start(scenario);
  // An hour in, by the recorded clock: only the speed makes it play now.
  const auto [timeline, expected] = Interleaved(3'600'000);
  for (const double speed : {0.0, 1e6}) {
    SCOPED_TRACE(speed);
    Recorder recorder;
    ASSERT_TRUE(service->RegisterNetConnectEvent(&recorder));
    netconnect::sim::TimelinePlayer player;
    player.Start(timeline, speed);
    ASSERT_TRUE(player.WaitUntilFinished(std::chrono::minutes(1)));
    EXPECT_EQ(player.Reported(), expected.size());
    EXPECT_EQ(recorder.Seen(), expected);
    EXPECT_TRUE(service->UnRegisterNetConnectEvent(&recorder));
  }
}

// Asked for one order, a timeline of delays comes out by due time across the back-ends'
// threads, ties in the timeline's order, however fast it is played.
TEST_F(Timeline, DelaysInOneOrderAreReportedByDueTimeAcrossBackends) {
  netconnect::sim::Scenario scenario;
  scenario.dialup.present = false;
  Start(scenario);
  // Due at once: only the timeline's order tells them apart.
  const auto [atOnce, inTheirOrder] = Interleaved(std::nullopt);
  struct Case {
    const char* what;
    std::vector<netconnect::sim::TimelineEvent> timeline;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"due at once", atOnce, inTheirOrder},
      {"a later one first in the file",
       {MessageEvent("wlan", "wlan at 20", 20), MessageEvent("ndis", "ndis at 10", 10),
        MessageEvent("wlan", "wlan at 20 again"), MessageEvent("ndis", "ndis at 20", 10),
        MessageEvent("ndis", "ndis at 30", 10)},
       {"ndis at 10", "wlan at 20", "wlan at 20 again", "ndis at 20", "ndis at 30"}},
  };
  for (const auto& c : cases) {
    for (const double speed : {0.0, 1e6}) {
      SCOPED_TRACE(std::string(c.what) + " at speed " + std::to_string(speed));
      Recorder recorder;
      ASSERT_TRUE(service->RegisterNetConnectEvent(&recorder));
      netconnect::sim::TimelinePlayer player;
      player.Start(c.timeline, speed, netconnect::sim::TimelineOrder::Whole);
      ASSERT_TRUE(player.WaitUntilFinished(std::chrono::minutes(1)));
      EXPECT_EQ(recorder.Seen(), c.expected);
      EXPECT_TRUE(service->UnRegisterNetConnectEvent(&recorder));
    }
  }
}

TEST_F(Timeline, StopEndsThreadsWaitingForTheirTurn) {
  Start();
  Recorder recorder;
  ASSERT_TRUE(service->RegisterNetConnectEvent(&recorder));
  std::vector<netconnect::sim::TimelineEvent> timeline = {MessageEvent("wlan", "now"), MessageEvent("wlan", "later"),
                                                          MessageEvent("ndis", "after the later one")};
  timeline[0].atMs = 0;
  timeline[1].atMs = 3'600'000;
  timeline[2].atMs = 3'600'000;
  netconnect::sim::TimelinePlayer player;
  player.Start(timeline);
  while (recorder.Seen().empty()) std::this_thread::yield();
  player.Stop();  // ndis waits for wlan's turn, wlan for its hour
  EXPECT_TRUE(player.Finished());
  EXPECT_EQ(recorder.Seen(), (std::vector<std::string>{"now"}));
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&recorder));
}

// Flags any call that begins after its unregistration has returned.
class LateCallDetector final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus*) override { Hear(); }
  void OnConnectMessage(const unsigned short*) override { Hear(); }
  void Hear() {
    ++heard;
    if (unregistered.load()) ++late;
  }
  std::atomic<int> heard{0};
  std::atomic<int> late{0};
  std::atomic<bool> unregistered{false};
};

// Registered before the detector, it keeps each report busy between the back-end's
// look at its sinks and its call to the detector: the window a late call would need.
class SlowListener final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus*) override { Dawdle(); }
  void OnConnectMessage(const unsigned short*) override { Dawdle(); }

 private:
  static void Dawdle() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }
};

TEST_F(Timeline, NoBackendCallsASinkAfterItsUnregistrationReturned) {
  Start();
  SlowListener slow;
  ASSERT_TRUE(service->RegisterNetConnectEvent(&slow));
  std::vector<netconnect::sim::TimelineEvent> busy;
  busy.reserve(3000);
  for (int i = 0; i < 3000; ++i)
    busy.push_back(MessageEvent(i % 3 == 0 ? "dialup" : i % 3 == 1 ? "wlan" : "ndis", "x"));
  for (int round = 0; round < 20; ++round) {
    LateCallDetector detector;
    ASSERT_TRUE(service->RegisterNetConnectEvent(&detector));
    netconnect::sim::TimelinePlayer player;
    player.Start(busy);
    while (detector.heard.load() < 10 && !player.Finished()) std::this_thread::yield();
    ASSERT_TRUE(service->UnRegisterNetConnectEvent(&detector));
    detector.unregistered = true;
    player.Stop();
    EXPECT_EQ(detector.late.load(), 0) << "round " << round;
  }
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&slow));
}

// A listener leaving from inside its own call, through the service, on the reporting
// thread (and, if asked, coming straight back): that must not deadlock however many
// back-ends report at once.
class LeavingListener final : public INetConnectEvent {
 public:
  explicit LeavingListener(CNetConnectServiceImpl& service, bool comesBack = false)
      : m_service(service), m_comesBack(comesBack) {}
  void OnConnectState(INetConnectStatus*) override {}
  void OnConnectMessage(const unsigned short*) override {
    ++heard;
    m_service.UnRegisterNetConnectEvent(this);
    if (m_comesBack) m_service.RegisterNetConnectEvent(this);
  }
  std::atomic<int> heard{0};

 private:
  CNetConnectServiceImpl& m_service;
  const bool m_comesBack;
};

// Each back-end reports from its own thread, so with several back-ends the listener may
// be called by two of them at once and leave from both calls at once.
TEST_F(Timeline, ListenerMayUnregisterItselfFromInsideItsCall) {
  struct Case {
    std::vector<netconnect::sim::TimelineEvent> timeline;
    int maxHeard;  // one per back-end whose first report may overlap the leaving
  };
  const Case cases[] = {
      {{MessageEvent("wlan", "first"), MessageEvent("wlan", "second")}, 1},
      {{MessageEvent("wlan", "first"), MessageEvent("ndis", "first"), MessageEvent("dialup", "first"),
        MessageEvent("wlan", "second")},
       3},
  };
  Start();
  DeadlockWatchdog watchdog("listeners leaving from inside their calls");
  for (const auto& c : cases) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message() << c.timeline.size() << " events, round " << round);
      LeavingListener leaving(*service);
      Recorder after;
      ASSERT_TRUE(service->RegisterNetConnectEvent(&leaving));
      ASSERT_TRUE(service->RegisterNetConnectEvent(&after));
      netconnect::sim::TimelinePlayer player;
      player.Start(c.timeline);
      ASSERT_TRUE(player.WaitUntilFinished(std::chrono::minutes(1)));
      player.Stop();
      EXPECT_GE(leaving.heard.load(), 1);
      EXPECT_LE(leaving.heard.load(), c.maxHeard);
      auto seen = after.Seen();  // the next sink is not skipped
      std::sort(seen.begin(), seen.end());
      std::vector<std::string> all;
      for (const auto& event : c.timeline) all.push_back(event.message);
      std::sort(all.begin(), all.end());
      EXPECT_EQ(seen, all);
      EXPECT_TRUE(service->UnRegisterNetConnectEvent(&after));
    }
  }
}

// Many reports on every back-end at once, for listeners and callbacks that change
// registrations from inside their calls.
std::vector<netconnect::sim::TimelineEvent> BusyTimeline(int perBackend) {
  std::vector<netconnect::sim::TimelineEvent> events;
  for (int i = 0; i < perBackend; ++i) {
    for (const char* backend : {"dialup", "wlan", "ndis"}) events.push_back(MessageEvent(backend, backend));
  }
  return events;
}

// The callbacks run under the service's mutex on every back-end's thread; a callback
// that changes a listener's registrations must not wait for a back-end whose thread
// waits for that mutex.
TEST_F(Timeline, CallbacksAndListenersChangingRegistrationsWhileThreeBackendsReportDoNotDeadlock) {
  Start();
  service->Init();  // the service's own sink: callbacks hear the back-ends
  static CNetConnectServiceImpl* s_service = nullptr;
  static LeavingListener* s_listener = nullptr;
  static std::atomic<int> s_callbacks{0};
  LeavingListener listener(*service, /*comesBack=*/true);
  Recorder leaving;  // callbacks make this one leave and come back
  static Recorder* s_leaving = nullptr;
  s_service = service.get();
  s_listener = &listener;
  s_leaving = &leaving;
  s_callbacks = 0;
  const NetConnectCallBackFun churn = [](int, void*) {
    ++s_callbacks;
    s_service->UnRegisterNetConnectEvent(s_leaving);
    s_service->RegisterNetConnectEvent(s_leaving);
    s_service->UnRegisterNetConnectEvent(s_listener);
    s_service->RegisterNetConnectEvent(s_listener);
    return true;
  };
  // A callback that leaves and comes back itself, as often as it is called.
  static NetConnectCallBackFun s_returning = nullptr;
  s_returning = [](int, void*) {
    s_service->UnRegisterNetConnectEvent(s_returning);
    s_service->RegisterNetConnectEvent(s_returning);
    return true;
  };
  const NetConnectCallBackFun returning = s_returning;
  ASSERT_TRUE(service->RegisterNetConnectEvent(churn));
  ASSERT_TRUE(service->RegisterNetConnectEvent(returning));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&listener));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&leaving));
  constexpr int kPerBackend = 150;
  {
    DeadlockWatchdog watchdog("three back-ends reporting while registrations change");
    netconnect::sim::TimelinePlayer player;
    player.Start(BusyTimeline(kPerBackend));
    ASSERT_TRUE(player.WaitUntilFinished(std::chrono::minutes(2)));
    player.Stop();
  }
  EXPECT_EQ(s_callbacks.load(), 3 * kPerBackend);  // the service hears each report once
  EXPECT_GT(listener.heard.load(), 0);
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(churn));
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(returning));
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&listener));
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&leaving));
  service->OnDestroy();
}

// Two back-ends at once, each event making the callback leave and register a listener
// that itself leaves: the interleaving of the second deadlock.
TEST_F(Timeline, CallbackRegisteringALeavingListenerWhileTwoBackendsReportDoesNotDeadlock) {
  Start();
  service->Init();
  static CNetConnectServiceImpl* s_service = nullptr;
  static LeavingListener* s_listener = nullptr;
  static std::atomic<int> s_callbacks{0};
  LeavingListener listener(*service);
  s_service = service.get();
  s_listener = &listener;
  s_callbacks = 0;
  const NetConnectCallBackFun reRegister = [](int, void*) {
    ++s_callbacks;
    s_service->RegisterNetConnectEvent(s_listener);
    return true;
  };
  ASSERT_TRUE(service->RegisterNetConnectEvent(reRegister));
  std::vector<netconnect::sim::TimelineEvent> events;
  for (int i = 0; i < 200; ++i) {
    events.push_back(MessageEvent("dialup", "d"));
    events.push_back(MessageEvent("wlan", "w"));
  }
  {
    DeadlockWatchdog watchdog("two back-ends reporting to a callback that registers a leaving listener");
    netconnect::sim::TimelinePlayer player;
    player.Start(events);
    ASSERT_TRUE(player.WaitUntilFinished(std::chrono::minutes(2)));
    player.Stop();
  }
  EXPECT_EQ(s_callbacks.load(), 400);
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(reRegister));
  service->UnRegisterNetConnectEvent(&listener);
  service->OnDestroy();
}

}  // namespace
