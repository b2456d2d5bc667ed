// Reading the IMSI through the stored container: whole, cut to a length, or empty
// when the length is more than there is or anything on the way fails.
#include <climits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/logic/carrier_fixture.h"

namespace {

using netconnect::test::CarrierFault;
using netconnect::test::SimPlatform;

struct ImsiCase {
  const char* name;
  const char* imsi;
  unsigned int length;
  const char* expected;
  CarrierFault fault = CarrierFault::None;
  bool simAsked = true;
};

std::ostream& operator<<(std::ostream& os, const ImsiCase& c) {
  return os << c.name << " (imsi '" << c.imsi << "', length " << c.length << ")";
}

class Imsi : public netconnect::test::CarrierTest, public ::testing::WithParamInterface<ImsiCase> {};

TEST_P(Imsi, Number) {
  const ImsiCase& c = GetParam();
  Start(c.imsi, "26201", c.fault);

  EXPECT_EQ(CNetConnectLogic::GetIMSINumber(c.length), c.expected);

  const std::vector<std::string> asked = {netconnect::test::kGetImsiCall};
  EXPECT_EQ(SimPlatform::Calls("sim"), c.simAsked ? asked : std::vector<std::string>{});
  EXPECT_TRUE(SimPlatform::Calls("netinfo").empty());
}

constexpr const char* kImsi = "262019876543210";             // 15 characters
constexpr const char* kLongest = "23203123456789012345678";  // 23, the most the buffer holds with its NUL
// What a SIM that fills all 24 bytes without a NUL yields: the 24 bytes, no more.
constexpr const char* kFullBuffer = "999999999999999999999999";

INSTANTIATE_TEST_SUITE_P(
    Table, Imsi,
    ::testing::Values(ImsiCase{"WholeForZero", kImsi, 0, kImsi}, ImsiCase{"WholeForItsLength", kImsi, 15, kImsi},
                      ImsiCase{"HomeCode", kImsi, 5, "26201"}, ImsiCase{"OneCharacter", kImsi, 1, "2"},
                      ImsiCase{"OneShort", kImsi, 14, "26201987654321"}, ImsiCase{"OneTooMany", kImsi, 16, ""},
                      ImsiCase{"FarTooMany", kImsi, UINT_MAX, ""}, ImsiCase{"LongestWhole", kLongest, 0, kLongest},
                      ImsiCase{"LongestExact", kLongest, 23, kLongest}, ImsiCase{"LongestOneTooMany", kLongest, 24, ""},
                      ImsiCase{"EmptyWhole", "", 0, ""}, ImsiCase{"EmptyAnyLength", "", 1, ""},
                      ImsiCase{"FullBufferWhole", "", 0, kFullBuffer, CarrierFault::SimFillsBuffer},
                      ImsiCase{"FullBufferExact", "", 24, kFullBuffer, CarrierFault::SimFillsBuffer},
                      ImsiCase{"FullBufferCut", "", 5, "99999", CarrierFault::SimFillsBuffer},
                      ImsiCase{"FullBufferOneTooMany", "", 25, "", CarrierFault::SimFillsBuffer},
                      ImsiCase{"NoContainer", kImsi, 0, "", CarrierFault::NoContainer, false},
                      ImsiCase{"NoSimPlugin", kImsi, 0, "", CarrierFault::NoSim, false},
                      ImsiCase{"LookupThrows", kImsi, 0, "", CarrierFault::SimLookupThrows, false},
                      ImsiCase{"GetImsiFalse", kImsi, 0, "", CarrierFault::SimAnswersFalse},
                      ImsiCase{"GetImsiFalseWithLength", kImsi, 5, "", CarrierFault::SimAnswersFalse}),
    [](const auto& test) { return std::string(test.param.name); });

using ImsiCalls = netconnect::test::CarrierTest;

// Only the container lookup is guarded: the SIM's own exception reaches the caller.
TEST_F(ImsiCalls, ExceptionFromGetImsiPassesThrough) {
  Start(kImsi, "26201");
  netconnect::sim::Scenario s = netconnect::sim::World::Instance().Current();
  s.sim.faults["GetIMSI"] = netconnect::sim::Fault::Throw;
  platform->Load(s);
  EXPECT_THROW(CNetConnectLogic::GetIMSINumber(0), std::runtime_error);
}

// Nothing is cached: a new SIM answer shows at once.
TEST_F(ImsiCalls, AskTheSimAgainEveryTime) {
  Start(kImsi, "26201");
  EXPECT_EQ(CNetConnectLogic::GetIMSINumber(5), "26201");
  netconnect::sim::Scenario s = netconnect::sim::World::Instance().Current();
  s.sim.imsi = "208011234567890";
  platform->Load(s);
  EXPECT_EQ(CNetConnectLogic::GetIMSINumber(5), "20801");
  EXPECT_EQ(CNetConnectLogic::GetIMSINumber(0), "208011234567890");
  EXPECT_EQ(SimPlatform::Calls("sim").size(), 2u);
}

}  // namespace
