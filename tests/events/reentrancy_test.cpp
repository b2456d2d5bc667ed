// Callbacks that change the callback list of the service calling them. The rules: one
// removed during a walk is not called later in that walk; one added during a walk is
// first called by the next event; order and duplicates are otherwise kept.
#include <vector>

#include "service/callback_list.h"
#include "tests/events/event_helpers.h"
#include "tests/support/service_fixture.h"

namespace {

using netconnect::test::Callbacks;
using netconnect::test::Cb;
using Order = std::vector<int>;

class Reentrancy : public netconnect::test::ServiceTest {
 protected:
  void SetUp() override {
    Callbacks::Reset();
    Start();
  }
  void TearDown() override {
    Callbacks::Reset();
    netconnect::test::ServiceTest::TearDown();
  }
  void Register(std::initializer_list<NetConnectCallBackFun> callbacks) {
    for (auto cb : callbacks) ASSERT_TRUE(service->RegisterNetConnectEvent(cb));
  }
  // Sends one event and answers who was called for it.
  Order Event() {
    Callbacks::Hits().clear();
    EXPECT_TRUE(service->SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, &block));
    return Callbacks::Order();
  }
  // What a callback does from inside its call.
  std::function<void()> Remove(NetConnectCallBackFun cb) {
    return [this, cb] { EXPECT_TRUE(service->UnRegisterNetConnectEvent(cb)); };
  }
  std::function<void()> Add(NetConnectCallBackFun cb) {
    return [this, cb] { EXPECT_TRUE(service->RegisterNetConnectEvent(cb)); };
  }
};

TEST_F(Reentrancy, CallbackRemovingItselfIsNotCalledAgain) {
  Register({&Cb<0>, &Cb<1>, &Cb<2>});
  Callbacks::Action(1) = Remove(&Cb<1>);
  EXPECT_EQ(Event(), (Order{0, 1, 2}));
  EXPECT_EQ(Event(), (Order{0, 2}));
}

TEST_F(Reentrancy, DuplicateRemovingItselfKeepsItsOtherRegistration) {
  // The first match is the entry being called; the later duplicate still runs in this walk.
  Register({&Cb<1>, &Cb<0>, &Cb<1>});
  Callbacks::Action(1) = Remove(&Cb<1>);
  EXPECT_EQ(Event(), (Order{1, 0, 1}));
  EXPECT_EQ(Event(), (Order{0, 1}));
}

TEST_F(Reentrancy, RemovingALaterCallbackSkipsItInThisWalk) {
  Register({&Cb<0>, &Cb<1>, &Cb<2>, &Cb<3>});
  Callbacks::Action(0) = Remove(&Cb<2>);
  EXPECT_EQ(Event(), (Order{0, 1, 3}));
  EXPECT_EQ(Event(), (Order{0, 1, 3}));
}

TEST_F(Reentrancy, RemovingAnEarlierCallbackSkipsNoOneAndCallsNoOneTwice) {
  Register({&Cb<0>, &Cb<1>, &Cb<2>, &Cb<3>});
  Callbacks::Action(2) = [this] {
    service->UnRegisterNetConnectEvent(&Cb<0>);
    service->UnRegisterNetConnectEvent(&Cb<1>);
  };
  EXPECT_EQ(Event(), (Order{0, 1, 2, 3}));
  EXPECT_EQ(Event(), (Order{2, 3}));
}

TEST_F(Reentrancy, CallbackAddedDuringAWalkIsFirstCalledByTheNextEvent) {
  Register({&Cb<0>, &Cb<1>});
  Callbacks::Action(0) = Add(&Cb<4>);
  EXPECT_EQ(Event(), (Order{0, 1}));
  EXPECT_EQ(Event(), (Order{0, 1, 4}));
}

TEST_F(Reentrancy, CallbackAddingItselfAgainRunsOnceNowAndTwiceNextTime) {
  Register({&Cb<0>, &Cb<1>});
  Callbacks::Action(0) = Add(&Cb<0>);
  EXPECT_EQ(Event(), (Order{0, 1}));
  EXPECT_EQ(Event(), (Order{0, 1, 0}));
}

TEST_F(Reentrancy, RemovedThenAddedAgainInOneWalkCountsAsNew) {
  Register({&Cb<0>, &Cb<1>, &Cb<2>});
  Callbacks::Action(0) = [this] {
    service->UnRegisterNetConnectEvent(&Cb<2>);
    service->RegisterNetConnectEvent(&Cb<2>);
  };
  EXPECT_EQ(Event(), (Order{0, 1}));
  EXPECT_EQ(Event(), (Order{0, 1, 2}));
}

TEST_F(Reentrancy, CallbacksRemovingEveryoneLeaveAnEmptyList) {
  Register({&Cb<0>, &Cb<1>, &Cb<2>});
  Callbacks::Action(0) = [this] {
    for (auto cb : {&Cb<2>, &Cb<1>, &Cb<0>}) service->UnRegisterNetConnectEvent(cb);
  };
  EXPECT_EQ(Event(), (Order{0}));
  EXPECT_EQ(Event(), (Order{}));
  // The list is usable again at once.
  Register({&Cb<3>});
  EXPECT_EQ(Event(), (Order{3}));
}

TEST_F(Reentrancy, EventSentFromInsideACallbackIsANextEvent) {
  Register({&Cb<0>, &Cb<1>, &Cb<2>});
  // Cb<0> adds Cb<3> and sends a nested event; inside it Cb<1> removes Cb<2>.
  Callbacks::Action(0) = [this] {
    service->RegisterNetConnectEvent(&Cb<3>);
    Callbacks::Action(1) = Remove(&Cb<2>);
    const auto text = netconnect::ToUtf16(u"nested");
    service->OnConnectMessage(text.c_str());
  };
  // Outer walk: 0, [nested: 0, 1, 3], 1; Cb<2> was removed before either walk reached it,
  // Cb<3> was added before the nested walk began but after the outer one did.
  EXPECT_EQ(Event(), (Order{0, 0, 1, 3, 1}));
  EXPECT_EQ(Event(), (Order{0, 1, 3}));
}

// The list itself: marks stay until the outermost walk ends, then go in one pass.
TEST(CallbackList, CompactsAfterTheOutermostWalkOnly) {
  netconnect::CallbackList<NetConnectCallBackFun> list;
  for (auto cb : {&Cb<0>, &Cb<1>, &Cb<2>, &Cb<1>}) list.Add(cb);
  int calls = 0;
  list.ForEach([&](NetConnectCallBackFun outer) {
    ++calls;
    if (outer != &Cb<0>) return;
    list.ForEach([&](NetConnectCallBackFun inner) {
      if (inner == &Cb<2>) {
        EXPECT_TRUE(list.RemoveFirst(&Cb<1>));
      }
    });
    EXPECT_TRUE(list.Walking());
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_FALSE(list.RemoveFirst(&Cb<5>));
  });
  EXPECT_EQ(calls, 3);  // 0, 2, and the second 1; the first 1 was removed before its turn
  EXPECT_FALSE(list.Walking());
  EXPECT_EQ(list.Entries(), (std::vector<NetConnectCallBackFun>{&Cb<0>, &Cb<2>, &Cb<1>}));
}

// Removing every entry from inside a walk calls none after the one that removed them,
// and leaves the list empty once the walk ends; outside a walk it empties at once.
TEST(CallbackList, RemoveAllDuringAWalkCallsNoOneAfterIt) {
  netconnect::CallbackList<NetConnectCallBackFun> list;
  for (auto cb : {&Cb<0>, &Cb<1>, &Cb<2>}) list.Add(cb);
  Order called;
  list.ForEach([&](NetConnectCallBackFun cb) {
    called.push_back(cb == &Cb<0> ? 0 : cb == &Cb<1> ? 1 : 2);
    if (cb == &Cb<1>) list.RemoveAll();
  });
  EXPECT_EQ(called, (Order{0, 1}));
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_TRUE(list.Entries().empty());
  list.Add(&Cb<3>);
  list.Add(&Cb<4>);
  list.RemoveAll();
  EXPECT_EQ(list.Size(), 0u);
  int calls = 0;
  list.ForEach([&](NetConnectCallBackFun) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
