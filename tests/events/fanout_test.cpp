// States and messages reach the registered callbacks; listeners go to the back-ends.
#include <ostream>
#include <string>
#include <vector>

#include "platform/siblings/sim_backend.h"
#include "tests/events/event_helpers.h"
#include "tests/support/service_fixture.h"

namespace {

using netconnect::test::Callbacks;
using netconnect::test::Cb;
using netconnect::test::Expected;
using netconnect::test::MakeSet;
using netconnect::test::SimPlatform;

// Starts the service with the default scenario but does not call Init, so back-end reports do not
// reach the callbacks. Most tests call the event methods directly, and a test that needs the real
// route calls Init itself.
class Fanout : public netconnect::test::ServiceTest {
 protected:
  void SetUp() override {
    Callbacks::Reset();
    Start();
  }
  void TearDown() override {
    Callbacks::Reset();
    netconnect::test::ServiceTest::TearDown();
  }
  // The text lives only until this returns, and callbacks receive the pointer itself. Tests that
  // send through here look at the order of hits and must not read their data afterwards.
  void Message(const char16_t* text = u"hello") {
    const auto units = netconnect::ToUtf16(text);
    service->OnConnectMessage(units.c_str());
  }
};

// ---- the status record a state event turns into ----

struct FillCase {
  // The two lists need not be equally long: an event that yields no usable record adds nothing to
  // the expected ones.
  const char* name;
  std::vector<std::vector<netconnect::sim::StatusRecord>> events;  // one record set per event
  std::vector<_ST_NETCONNECT_STATUS> expected;                     // the records the callback receives
};

// The defaults describe an ordinary connected record, so a case spells out only the values it is
// about.
netconnect::sim::StatusRecord Rec(std::string profile, std::string device, int state = 2, int type = 1,
                                  int signal = 70) {
  return {std::move(profile), std::move(device), state, type, signal};
}

// Null texts are flagged apart from empty ones, because the fill has to cope with both. The
// integers 1, 2 and 3 all differ, so a mix-up between fields would show.
netconnect::sim::StatusRecord NullTexts() {
  netconnect::sim::StatusRecord r = Rec("", "", 1, 2, 3);
  r.nullProfile = r.nullDevice = true;
  return r;
}

std::u16string Units(std::size_t n, char16_t c) { return std::u16string(n, c); }

// Texts are cut at 255 units: 300 and 256 both come out as 255, and 255 stays whole. The case with
// two events sends long texts first and then "x" with an empty device, so anything left over from
// the first fill would make the second record differ.
std::vector<FillCase> FillCases() {
  return {
      {"EmptySet", {{}}, {}},
      {"NoState", {{Rec("Office", "Adapter", NETCONNECT_STATE_NONE)}}, {}},
      {"ThreeRecordsGiveTheFirst",
       {{Rec("First", "Dev1", 2, 1, 70), Rec("Second", "Dev2", 1, 2, 50), Rec("Third", "Dev3", 0, 0, 10)}},
       {Expected(u"First", u"Dev1", 2, 1, 70)}},
      {"FirstRecordWithoutStateHidesTheOthers",
       {{Rec("First", "Dev1", NETCONNECT_STATE_NONE), Rec("Second", "Dev2", 1)}},
       {}},
      {"ProfileOf300UnitsIsCut", {{Rec(std::string(300, 'p'), "Dev")}}, {Expected(Units(255, u'p'), u"Dev", 2, 1, 70)}},
      {"ProfileOfExactly255UnitsIsWhole",
       {{Rec(std::string(255, 'q'), std::string(256, 'd'))}},
       {Expected(Units(255, u'q'), Units(255, u'd'), 2, 1, 70)}},
      {"NullTextsLeaveZeroFields", {{NullTexts()}}, {Expected(u"", u"", 1, 2, 3)}},
      {"EmptyTextsLeaveZeroFields", {{Rec("", "", 0, 4, -5)}}, {Expected(u"", u"", 0, 4, -5)}},
      {"SecondFillCarriesNothingOfTheFirst",
       {{Rec(std::string(300, 'a'), std::string(300, 'b'), 7, 8, 9)}, {Rec("x", "", 1, 1, 1)}},
       {Expected(Units(255, u'a'), Units(255, u'b'), 7, 8, 9), Expected(u"x", u"", 1, 1, 1)}},
      {"NegativeAndLargeIntegersPassUnchanged",
       {{Rec("P", "D", -2, 0x7fffffff, -2147483647)}},
       {Expected(u"P", u"D", -2, 0x7fffffff, -2147483647)}},
  };
}

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class StatusFill : public Fanout, public ::testing::WithParamInterface<FillCase> {};

TEST_P(StatusFill, CallbackReceivesTheFirstRecordByTheFillingRules) {
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  // Each set is a temporary that is released as soon as its event returns. The check below relies
  // on the copy of the record that the callback took during the call.
  for (const auto& records : GetParam().events) service->OnConnectState(MakeSet(records).get());

  const auto& hits = Callbacks::Hits();
  // Must stop the test on a mismatch, since the loop indexes the expected records by hit number.
  ASSERT_EQ(hits.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].code, NETCONNECT_EVENT_STATE);
    // Compares the whole structure byte by byte, so the units after the end of each text must be
    // zero too.
    EXPECT_TRUE(netconnect::test::SameRecord(hits[i].record, GetParam().expected[i])) << "callback " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Records, StatusFill, ::testing::ValuesIn(FillCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Fanout, StateReadsTheFirstRecordInOrderAndLeavesTheSetToItsOwner) {
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  // Held in a variable so that its release comes after the journal is checked. A temporary would
  // already have been released by then, and the test could not tell who did it.
  auto set = MakeSet({Rec("A", "B"), Rec("C", "D")});
  // Drops what setup and registration left in the journal, so that only the reads of this one
  // event are compared.
  SimPlatform::ClearCalls();
  service->OnConnectState(set.get());
  // Never MoveNext, never Release: the set stays the back-end's.
  EXPECT_EQ(
      SimPlatform::Calls("test"),
      (std::vector<std::string>{"status.MoveFirst()", "status.GetConnectState()", "status.GetConnectType()",
                                "status.GetSignalStrength()", "status.GetDeviceName()", "status.GetProfileName()"}));
}

// The state is the first value read, and a record without one ends the event there. The type,
// signal and texts are never asked for, and no callback runs.
TEST_F(Fanout, StateWithoutAStateStopsReadingAtTheState) {
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  auto set = MakeSet({Rec("A", "B", NETCONNECT_STATE_NONE)});
  SimPlatform::ClearCalls();
  service->OnConnectState(set.get());
  EXPECT_EQ(SimPlatform::Calls("test"), (std::vector<std::string>{"status.MoveFirst()", "status.GetConnectState()"}));
  EXPECT_TRUE(Callbacks::Hits().empty());
}

// Null data is refused with false by the direct call, while the two event methods return nothing
// and simply do not call anyone.
TEST_F(Fanout, NullStatusSetAndNullMessageCallNoCallback) {
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  service->OnConnectState(nullptr);
  service->OnConnectMessage(nullptr);
  EXPECT_FALSE(service->SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, nullptr));
  EXPECT_TRUE(service->OnDeviceMgrEvent(7, &block));  // device events reach no callback
  EXPECT_TRUE(Callbacks::Hits().empty());
}

TEST_F(Fanout, MessageHandsTheBackendsPointerToEveryCallback) {
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<1>));
  // Kept alive to the end of the test because the hits are compared with its address.
  const auto text = netconnect::ToUtf16(u"Authenticating");
  service->OnConnectMessage(text.c_str());
  ASSERT_EQ(Callbacks::Order(), (std::vector<int>{0, 1}));
  for (const auto& hit : Callbacks::Hits()) {
    EXPECT_EQ(hit.code, NETCONNECT_EVENT_MESSAGE);
    EXPECT_EQ(hit.data, text.c_str());  // the very pointer, not a copy
  }
}

// ---- the callback list ----

TEST_F(Fanout, CallbacksRunInRegistrationOrderWithDuplicatesKept) {
  // The same function registered twice is two entries, so one event calls it twice: 0, 1, 0, 2.
  for (auto cb : {&Cb<0>, &Cb<1>, &Cb<0>, &Cb<2>}) ASSERT_TRUE(service->RegisterNetConnectEvent(cb));
  Message();
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{0, 1, 0, 2}));

  // One removal takes the first match only; the later entries keep their order.
  Callbacks::Reset();
  // Removing 0 from 0, 1, 0, 2 leaves 1, 0, 2: the second entry for 0 survives and keeps its
  // place.
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&Cb<0>));
  Message();
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{1, 0, 2}));
}

// Removal reports true even when nothing matched, so the answer does not tell whether the callback
// was registered. Only a null pointer gives false, as the next test shows.
TEST_F(Fanout, UnregisteringAnUnknownCallbackAnswersTrueAndChangesNothing) {
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&Cb<5>));
  Message();
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{0}));
}

TEST_F(Fanout, NullCallbackAndNullListenerAreRefused) {
  // The casts choose between the callback and the listener overloads; a bare nullptr would fit
  // both and not compile.
  EXPECT_FALSE(service->RegisterNetConnectEvent(static_cast<NetConnectCallBackFun>(nullptr)));
  EXPECT_FALSE(service->UnRegisterNetConnectEvent(static_cast<NetConnectCallBackFun>(nullptr)));
  EXPECT_FALSE(service->RegisterNetConnectEvent(static_cast<INetConnectEvent*>(nullptr)));
  EXPECT_FALSE(service->UnRegisterNetConnectEvent(static_cast<INetConnectEvent*>(nullptr)));
  // A null listener is turned away before the first back-end is asked.
  EXPECT_TRUE(SimPlatform::Calls("dialup").empty());
  // An event with callbacks refused shows that no null entry got into the list, where the walk
  // would have tried to call it.
  Message();
  EXPECT_TRUE(Callbacks::Hits().empty());
}

TEST_F(Fanout, SendCallBackFunsAnswersTrueWhateverTheCallbacksReturn) {
  // Cb<1> returns false, Cb<0> true: both are called and the result is still true.
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<1>));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  EXPECT_TRUE(service->SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, &block));
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{1, 0}));
  // For a code other than the state one, the callback stores the pointer without reading through
  // it, so any non-null block will do.
  EXPECT_TRUE(service->SendCallBackFuns(42, &block));  // codes are passed on, not checked
  EXPECT_EQ(Callbacks::Hits().back().code, 42);
}

// ---- listener objects ----

class CountingListener final : public INetConnectEvent {
 public:
  // A listener gets the back-end's own record set and has to step to the first record itself,
  // unlike a callback, which gets a record already filled in.
  void OnConnectState(INetConnectStatus* status) override {
    if (status != nullptr && status->MoveFirst()) states.push_back(status->GetConnectState());
  }
  void OnConnectMessage(const unsigned short* text) override {
    // Takes a copy, as the text belongs to the caller, and keeps a null text visible as an entry
    // of its own.
    messages.push_back(text ? netconnect::ToUtf8(text) : "<null>");
  }
  std::vector<int> states;
  std::vector<std::string> messages;
};

// Calls across all back-ends in the order they were made, which a journal filtered by one back-end
// could not show.
std::vector<std::string> ListenerCalls() {
  std::vector<std::string> calls;
  for (const auto& call : netconnect::sim::World::Instance().Journal()) calls.push_back(call.sibling + ":" + call.op);
  return calls;
}

// The service only passes the listener on to dial-up, WLAN and NDIS, in that order. From then on
// reports go from a back-end straight to the listener, and the registered callback stays silent.
TEST_F(Fanout, ListenerGoesToEachBackendOnceAndBackendsCallItThemselves) {
  CountingListener listener;
  EXPECT_TRUE(service->RegisterNetConnectEvent(&listener));
  EXPECT_EQ(ListenerCalls(), (std::vector<std::string>{"dialup:RegisterNetConnectEvent", "wlan:RegisterNetConnectEvent",
                                                       "ndis:RegisterNetConnectEvent"}));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));

  using Event = netconnect::sim::TimelineEvent;
  using Kind = Event::Kind;
  netconnect::sim::FindBackend("wlan")->Report(
      Event{0, "wlan", Kind::State, {Rec("Office", "Adapter", 2)}, "", false, {}});
  netconnect::sim::FindBackend("ndis")->Report(Event{0, "ndis", Kind::Message, {}, "Dialling", false, {}});
  EXPECT_EQ(listener.states, (std::vector<int>{2}));
  EXPECT_EQ(listener.messages, (std::vector<std::string>{"Dialling"}));
  EXPECT_TRUE(Callbacks::Hits().empty());  // the service was not registered as sink (no Init)

  SimPlatform::ClearCalls();
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&listener));
  EXPECT_EQ(ListenerCalls(),
            (std::vector<std::string>{"dialup:UnRegisterNetConnectEvent", "wlan:UnRegisterNetConnectEvent",
                                      "ndis:UnRegisterNetConnectEvent"}));
  // Sent after removal, so the count of messages must stay at the one received before.
  netconnect::sim::FindBackend("wlan")->Report(Event{0, "wlan", Kind::Message, {}, "late", false, {}});
  EXPECT_EQ(listener.messages.size(), 1u);
}

// Having nobody to pass the listener to is not a failure: both calls answer true, and the empty
// journal shows that nothing was asked.
TEST_F(Fanout, ListenerRegistrationAnswersTrueWithoutBackends) {
  netconnect::sim::Scenario none;
  none.dialup.present = none.wlan.present = none.ndis.present = false;
  // Replaces the scenario that setup loaded, under a service that is already running.
  platform->Load(none);
  CountingListener listener;
  EXPECT_TRUE(service->RegisterNetConnectEvent(&listener));
  EXPECT_TRUE(service->UnRegisterNetConnectEvent(&listener));
  EXPECT_TRUE(netconnect::sim::World::Instance().Journal().empty());
  SimPlatform::Uninstall();  // and without a container at all
  EXPECT_TRUE(service->RegisterNetConnectEvent(&listener));
}

TEST_F(Fanout, ServiceSinkTurnsBackendReportsIntoCallbacks) {
  // Makes the service a listener of the back-ends, so it must come before the reports. The
  // callback list is separate and can be filled afterwards.
  service->Init();
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<0>));
  using Event = netconnect::sim::TimelineEvent;
  using Kind = Event::Kind;
  // WLAN holds the service's sink twice (Init visits it twice), yet reports once per event.
  netconnect::sim::FindBackend("wlan")->Report(
      Event{0, "wlan", Kind::State, {Rec("Office", "Adapter", 2, 1, 78)}, "", false, {}});
  netconnect::sim::FindBackend("dialup")->Report(Event{0, "dialup", Kind::Message, {}, "Dialling", false, {}});
  // One state and one message make exactly two hits. A WLAN report delivered once per registration
  // would make three.
  ASSERT_EQ(Callbacks::Hits().size(), 2u);
  EXPECT_TRUE(netconnect::test::SameRecord(Callbacks::Hits()[0].record, Expected(u"Office", u"Adapter", 2, 1, 78)));
  EXPECT_EQ(Callbacks::Hits()[1].code, NETCONNECT_EVENT_MESSAGE);
  // Closes what Init opened, before the fixture takes the rest down.
  service->OnDestroy();
}

}  // namespace
