// Every fan-out operation answers its failure value when a back-end, a record set or a
// callback throws; nothing escapes to the caller or the reporting back-end.
#include <ostream>
#include <string>
#include <vector>

#include "tests/events/event_helpers.h"
#include "tests/support/service_fixture.h"

namespace {

using netconnect::test::Callbacks;
using netconnect::test::Cb;
using netconnect::test::MakeSet;
using netconnect::test::SimPlatform;

// The recorder is static and shared by all tests, so it is emptied on both sides of each one.
// Starting the service is left to the test, which may need to load a scenario with faults first.
class FanoutFailure : public netconnect::test::ServiceTest {
 protected:
  void SetUp() override { Callbacks::Reset(); }
  // Actions may hold references into the running test, so they are dropped before the base fixture
  // tears down.
  void TearDown() override {
    Callbacks::Reset();
    netconnect::test::ServiceTest::TearDown();
  }
};

// Does nothing when called. It only supplies a non-null listener, since a null one is refused
// before any back-end is asked.
class NullListener final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus*) override {}
  void OnConnectMessage(const unsigned short*) override {}
};

// Flattens the journal to one text per call, in call order, with "!" after a call that threw, as
// in "wlan:RegisterNetConnectEvent!".
std::vector<std::string> BackendCalls() {
  std::vector<std::string> calls;
  for (const auto& call : netconnect::sim::World::Instance().Journal()) {
    calls.push_back(call.sibling + ":" + call.op + (call.result == "throw" ? "!" : ""));
  }
  return calls;
}

// The operation name serves three ends: the key of the injected fault, the name expected in the
// journal and the name of the test.
struct ListenerFaultCase {
  const char* op;  // the back-end operation that throws at the WLAN back-end
  bool (*call)(CNetConnectServiceImpl&, INetConnectEvent*);
};

void PrintTo(const ListenerFaultCase& c, std::ostream* os) { *os << c.op; }

// The parameter comes in through the interface class because the fixture already brings the gtest
// base; TestWithParam would add a second one.
class ListenerFault : public FanoutFailure, public ::testing::WithParamInterface<ListenerFaultCase> {};

TEST_P(ListenerFault, ThrowingBackendGivesFalseAndKeepsEarlierBackends) {
  netconnect::sim::Scenario s;
  // WLAN is the middle of the three back-ends, so the journal shows both that the one before it
  // was reached and that the one after it was not.
  s.wlan.faults = {{GetParam().op, netconnect::sim::Fault::Throw}};
  Start(s);
  NullListener listener;
  EXPECT_FALSE(GetParam().call(*service, &listener));
  const std::string op = GetParam().op;
  // Dial-up was reached, WLAN threw, NDIS was never asked.
  EXPECT_EQ(BackendCalls(), (std::vector<std::string>{"dialup:" + op, "wlan:" + op + "!"}));
}

INSTANTIATE_TEST_SUITE_P(Both, ListenerFault,
                         ::testing::Values(ListenerFaultCase{"RegisterNetConnectEvent",
                                                             [](CNetConnectServiceImpl& s, INetConnectEvent* l) {
                                                               // The parameter type picks the listener overload. A
                                                               // plain function pointer suffices, as the lambda
                                                               // captures nothing.
                                                               return s.RegisterNetConnectEvent(l);
                                                             }},
                                           ListenerFaultCase{"UnRegisterNetConnectEvent",
                                                             [](CNetConnectServiceImpl& s, INetConnectEvent* l) {
                                                               return s.UnRegisterNetConnectEvent(l);
                                                             }}),
                         [](const auto& test) { return std::string(test.param.op); });

// The throwing callback sits between two recording ones, so hits from both 0 and 1 prove that the
// walk went on past the exception. It records no hit itself.
TEST_F(FanoutFailure, ThrowingCallbackCostsOnlyItsOwnCall) {
  Start();
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&netconnect::test::Throwing));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<1>));

  // The data only has to be non-null here: the recording callbacks read through it for state
  // events alone.
  EXPECT_FALSE(service->SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, &block));
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{0, 1}));

  // The events themselves end silently; the lock was given back each time.
  const auto text = netconnect::ToUtf16(u"text");
  EXPECT_NO_THROW(service->OnConnectMessage(text.c_str()));
  EXPECT_NO_THROW(service->OnConnectState(MakeSet({{"P", "D", 2, 1, 50}}).get()));
  // Three walks so far, each adding 0 and 1, make six hits.
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{0, 1, 0, 1, 0, 1}));
  // With the thrower gone the same call answers true, so the false above came from its exception
  // alone.
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&netconnect::test::Throwing));
  EXPECT_TRUE(service->SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, &block));
}

// The faults strike at different stages of reading the set. No callback may run in any of them,
// because the record has to be complete before the fan-out starts.
TEST_F(FanoutFailure, ThrowingRecordSetEndsTheStateSilently) {
  Start();
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  for (const char* op : {"status.MoveFirst", "status.GetConnectState", "status.GetSignalStrength",
                         "status.GetDeviceName", "status.GetProfileName"}) {
    SCOPED_TRACE(op);
    auto set = MakeSet({{"P", "D", 2, 1, 50}}, {{op, netconnect::sim::Fault::Throw}});
    EXPECT_NO_THROW(service->OnConnectState(set.get()));
  }
  // Hits pile up over the whole loop, so one check at the end covers every pass.
  EXPECT_TRUE(Callbacks::Hits().empty());
}

TEST_F(FanoutFailure, CallbackThrowingDuringAWalkThatRemovedEntriesLeavesTheListSound) {
  Start();
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<1>));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<2>));
  // Cb<0> removes Cb<1>, then the walk meets a callback that throws.
  ASSERT_TRUE(service->RegisterNetConnectEvent(&netconnect::test::Throwing));
  // Runs inside the walk, right after the hit of 0 is recorded. Entry 1 is still ahead then and
  // must be skipped in this same walk, which gives 0, 2 before the thrower is met.
  Callbacks::Action(0) = [&] { service->UnRegisterNetConnectEvent(&Cb<1>); };
  EXPECT_FALSE(service->SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, &block));
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{0, 2}));

  // The walk ended properly: removals after it act at once, registrations are heard.
  Callbacks::Reset();
  // The list goes from 0, 2, thrower to 0, 2 and then to 0, 2, 3, which is the order the last walk
  // must show.
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&netconnect::test::Throwing));
  EXPECT_TRUE(service->RegisterNetConnectEvent(&Cb<3>));
  EXPECT_TRUE(service->SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, &block));
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{0, 2, 3}));
}

}  // namespace
