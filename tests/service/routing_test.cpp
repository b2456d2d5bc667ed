// Connect, disconnect, cancel and readiness reach the back-end of the requested
// type, and nothing else; missing container or back-ends answer softly.
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/service_fixture.h"

namespace {

using netconnect::test::SimPlatform;
using NETCONNECT_DATA::_EN_CONNECT_TYPE;

// Lets the tests pass numbers that no back-end serves, such as 5 or -1, where the service takes
// the enumeration.
_EN_CONNECT_TYPE T(int value) { return static_cast<_EN_CONNECT_TYPE>(value); }

struct RouteCase {
  int type;
  const char* backend;  // null: no back-end serves the type
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << "type " << c.type << " to " << (c.backend != nullptr ? c.backend : "nothing");
}

class Routing : public netconnect::test::ServiceTest, public ::testing::WithParamInterface<RouteCase> {};

// Groups the calls by back-end, not by time: order is kept within one back-end but lost between
// two. That is enough here, since a test expects calls from at most one.
std::vector<std::string> CallsOfEveryBackend() {
  std::vector<std::string> calls;
  for (const char* name : {"dialup", "wlan", "ndis"}) {
    for (const auto& call : SimPlatform::Calls(name)) calls.push_back(std::string(name) + ":" + call);
  }
  return calls;
}

TEST_P(Routing, ConnectDisconnectAndCancelGoToTheTypesBackend) {
  const auto [type, backend] = GetParam();
  Start();
  const bool connected = service->Connect(block, T(type));
  const bool disconnected = service->Disconnect(netconnect::ToUtf16(u"Office").c_str(), T(type));
  // CancelConnect takes no type. It goes by the type the service stored in the calls before it.
  service->CancelConnect();

  // Stays empty for a type without a back-end, so the comparison then proves that none of the
  // three was called. For type 4 it starts with "dialup:Connect(type=4)": the number is passed on
  // unchanged, although type 0 shares that back-end.
  std::vector<std::string> expected;
  if (backend != nullptr) {
    const std::string b = backend;
    expected = {b + ":Connect(type=" + std::to_string(type) + ")", b + ":Disconnect(name=Office)",
                b + ":CancelConnect()"};
  }
  EXPECT_EQ(CallsOfEveryBackend(), expected);
  EXPECT_EQ(connected, backend != nullptr);
  EXPECT_EQ(disconnected, backend != nullptr);
}

TEST_P(Routing, WithoutAContainerNothingIsReached) {
  Start();
  // Removed after Start, so the service exists but its lookups have no container to ask.
  SimPlatform::Uninstall();
  const auto type = T(GetParam().type);
  EXPECT_FALSE(service->Connect(block, type));
  EXPECT_FALSE(service->Disconnect(nullptr, type));
  service->CancelConnect();
  EXPECT_TRUE(CallsOfEveryBackend().empty());
}

TEST_P(Routing, WithoutBackendsEverythingAnswersFalse) {
  netconnect::sim::Scenario none;
  // The container stays installed here. This covers a failed sibling lookup, unlike the test
  // above.
  none.dialup.present = none.wlan.present = none.ndis.present = false;
  Start(none);
  const auto type = T(GetParam().type);
  EXPECT_FALSE(service->Connect(block, type));
  EXPECT_FALSE(service->Disconnect(nullptr, type));
  service->CancelConnect();
  EXPECT_TRUE(CallsOfEveryBackend().empty());
}

INSTANTIATE_TEST_SUITE_P(AllTypes, Routing,
                         ::testing::Values(RouteCase{0, "dialup"}, RouteCase{1, "wlan"}, RouteCase{2, "ndis"},
                                           RouteCase{3, nullptr}, RouteCase{4, "dialup"}, RouteCase{5, nullptr},
                                           RouteCase{-1, nullptr}, RouteCase{0x7fffffff, nullptr}),
                         [](const auto& test) {
                           // Test names may not hold a minus sign, so -1 becomes "minus1" while 4
                           // becomes "type4".
                           const int value = test.param.type;
                           return value < 0 ? "minus" + std::to_string(-value) : "type" + std::to_string(value);
                         });

TEST_F(Routing, BackendAnswersPassThrough) {
  netconnect::sim::Scenario s;
  // One answer is turned to false per back-end. Disconnect on WLAN keeps its default of true,
  // which shows that the answers are not mixed up.
  s.wlan.connectResult = false;
  s.ndis.disconnectResult = false;
  Start(s);
  EXPECT_FALSE(service->Connect(block, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_TRUE(service->Disconnect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_FALSE(service->Disconnect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_NDIS));
}

TEST_F(Routing, NullBlockIsRefusedAndKeepsTheEarlierType) {
  Start();
  service->Connect(block, NETCONNECT_DATA::CONNECT_TYPE_NDIS);
  // The refusal comes before the type is stored, so NDIS from the first Connect remains the one
  // that CancelConnect uses.
  EXPECT_FALSE(service->Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  SimPlatform::ClearCalls();
  service->CancelConnect();
  EXPECT_EQ(SimPlatform::Calls("ndis"), std::vector<std::string>{"CancelConnect()"});
  EXPECT_TRUE(SimPlatform::Calls("wlan").empty());
}

TEST_F(Routing, TypeWithoutBackendIsStoredSoCancelGoesNowhere) {
  Start();
  service->Connect(block, NETCONNECT_DATA::CONNECT_TYPE_WLAN);
  // Unlike a null block, an unserved type replaces the stored one even though Connect answers
  // false. The cancel then reaches nobody, not the earlier WLAN.
  EXPECT_FALSE(service->Connect(block, T(3)));
  SimPlatform::ClearCalls();
  service->CancelConnect();
  EXPECT_TRUE(CallsOfEveryBackend().empty());
}

// Before a Connect or Disconnect the stored type behaves as dial-up.
TEST_F(Routing, CancelOnAFreshServiceGoesToDialUp) {
  Start();
  service->CancelConnect();
  EXPECT_EQ(SimPlatform::Calls("dialup"), std::vector<std::string>{"CancelConnect()"});
}

// Connect stores WLAN, then Disconnect overwrites it with NDIS, so the later call decides where
// the cancel goes.
TEST_F(Routing, DisconnectStoresItsTypeForCancel) {
  Start();
  service->Connect(block, NETCONNECT_DATA::CONNECT_TYPE_WLAN);
  service->Disconnect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_NDIS);
  SimPlatform::ClearCalls();
  service->CancelConnect();
  EXPECT_EQ(SimPlatform::Calls("ndis"), std::vector<std::string>{"CancelConnect()"});
}

TEST_F(Routing, NullNameReachesTheBackendAsAnEmptyText) {
  Start();
  EXPECT_TRUE(service->Disconnect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_EQ(SimPlatform::Calls("wlan"), std::vector<std::string>{"Disconnect(name=)"});
}

TEST_F(Routing, ExceptionsFromBackendsBecomeFailureAnswers) {
  netconnect::sim::Scenario s;
  // Faults are set per operation name, so the three WLAN calls throw one by one. Dial-up throws in
  // IsReady, the operation that asks it.
  s.wlan.faults = {{"Connect", netconnect::sim::Fault::Throw},
                   {"Disconnect", netconnect::sim::Fault::Throw},
                   {"CancelConnect", netconnect::sim::Fault::Throw}};
  s.dialup.faults = {{"IsReady", netconnect::sim::Fault::Throw}};
  Start(s);
  EXPECT_FALSE(service->Connect(block, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_FALSE(service->Disconnect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  // There is no return value to carry the failure, so the exception must simply end inside the
  // service.
  EXPECT_NO_THROW(service->CancelConnect());
  EXPECT_FALSE(service->IsReady(NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
}

TEST_F(Routing, ThrowingContainerMeansNotFound) {
  Start();
  // Here the lookup itself throws, before a back-end is reached. The service must treat it like an
  // absent sibling.
  platform->Container().SetLookupHook([](const char*, int) { throw std::runtime_error("host failure"); });
  EXPECT_FALSE(service->Connect(block, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_FALSE(service->IsReady(NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
  EXPECT_NO_THROW(service->CancelConnect());
}

// The answer and whether dial-up was asked are kept apart, because IsReady can answer true without
// asking any back-end.
struct ReadyCase {
  int type;
  bool present;
  bool installed;
  bool backendReady;
  bool expected;
  bool dialUpAsked;
};

std::ostream& operator<<(std::ostream& os, const ReadyCase& c) {
  return os << "type " << c.type << (c.present ? ", dial-up present" : ", no dial-up")
            << (c.installed ? "" : ", no container") << (c.backendReady ? ", ready" : ", not ready");
}

class Readiness : public netconnect::test::ServiceTest, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(Readiness, OnlyDialUpIsAsked) {
  const auto c = GetParam();
  netconnect::sim::Scenario s;
  s.dialup.present = c.present;
  s.dialup.ready = c.backendReady;
  Start(s);
  // Start installs the container, so it can be taken away only afterwards.
  if (!c.installed) SimPlatform::Uninstall();
  EXPECT_EQ(service->IsReady(T(c.type)), c.expected);
  EXPECT_EQ(!SimPlatform::Calls("dialup").empty(), c.dialUpAsked);
}

// Type 0 repeats the back-end's answer, and is false without a call when the sibling or container
// is missing. The other types answer true even with neither there. Type 4 is among them, although
// Connect sends it to dial-up.
INSTANTIATE_TEST_SUITE_P(
    Types, Readiness,
    ::testing::Values(ReadyCase{0, true, true, true, true, true}, ReadyCase{0, true, true, false, false, true},
                      ReadyCase{0, false, true, true, false, false}, ReadyCase{0, true, false, true, false, false},
                      ReadyCase{1, true, true, false, true, false}, ReadyCase{2, false, false, false, true, false},
                      ReadyCase{3, true, true, false, true, false}, ReadyCase{4, true, true, false, true, false}));

TEST_F(Routing, SmallOperationsAnswerTheirConstants) {
  Start();
  EXPECT_EQ(service->GetLastError(), 0);
  EXPECT_TRUE(service->OnDeviceMgrEvent(0, nullptr));
  // Both ends of the event number's range, with and without data, get the same answer.
  EXPECT_TRUE(service->OnDeviceMgrEvent(~0ul, block));
  // The fixture still owns the service and deletes it in TearDown, so Release must not free it.
  service->Release();
}

}  // namespace
