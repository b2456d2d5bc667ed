// The roaming decision: home code (IMSI) against the registered network's code,
// the national pair, the lengths that are too short, and every failure, which
// answers "not roaming". Each row also checks which plugins were asked and how
// the buffer and record were prepared.
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/logic/carrier_fixture.h"

namespace {

using netconnect::test::CarrierFault;
using netconnect::test::SimPlatform;

enum class Asked { None, SimOnly, Both };

struct RoamCase {
  const char* name;
  const char* imsi;
  const char* network;
  bool roaming;
  CarrierFault fault = CarrierFault::None;
  Asked asked = Asked::Both;
};

std::ostream& operator<<(std::ostream& os, const RoamCase& c) {
  return os << c.name << " (imsi '" << c.imsi << "', network '" << c.network << "')";
}

class Roaming : public netconnect::test::CarrierTest, public ::testing::WithParamInterface<RoamCase> {};

TEST_P(Roaming, Decision) {
  const RoamCase& c = GetParam();
  Start(c.imsi, c.network, c.fault);

  EXPECT_EQ(CNetConnectLogic::CheckRoamFromIMSI(Container()), c.roaming);

  const std::vector<std::string> none;
  const std::vector<std::string> simCall = {netconnect::test::kGetImsiCall};
  const std::vector<std::string> netCall = {netconnect::test::kGetNetworkCall};
  EXPECT_EQ(SimPlatform::Calls("sim"), c.asked == Asked::None ? none : simCall);
  EXPECT_EQ(SimPlatform::Calls("netinfo"), c.asked == Asked::Both ? netCall : none);
}

// A home IMSI that would roam on the network 20801, so that a false answer in the
// failure rows comes from the failure alone.
constexpr const char* kImsi = "262019876543210";

INSTANTIATE_TEST_SUITE_P(
    Table, Roaming,
    ::testing::Values(
        // Five-character codes on both sides.
        RoamCase{"SameNetwork", kImsi, "26201", false}, RoamCase{"OtherNetworkSameCountry", kImsi, "26202", true},
        RoamCase{"OtherCountry", kImsi, "20801", true},
        RoamCase{"ComparedByteByByte", "2620A9876543210", "2620a", true},
        // The national pair, both ways, and its neighbours.
        RoamCase{"PairHome23203On23207", "232031234567890", "23207", false},
        RoamCase{"PairHome23207On23203", "232071234567890", "23203", false},
        RoamCase{"Pair23203OnItself", "232031234567890", "23203", false},
        RoamCase{"Pair23207OnItself", "232071234567890", "23207", false},
        RoamCase{"Pair23203OnOther", "232031234567890", "23201", true},
        RoamCase{"Pair23207OnOther", "232071234567890", "23210", true},
        RoamCase{"OtherHomeOn23203", kImsi, "23203", true}, RoamCase{"OtherHomeOn23207", kImsi, "23207", true},
        RoamCase{"NoOtherPairCounts", "232041234567890", "23207", true},
        RoamCase{"SharedPrefixIsNoMatch", "232031234567890", "23200", true},
        // Lengths of the network code: 6, 5 (above), 4, empty.
        RoamCase{"NetworkSixSameFirstFive", kImsi, "262019", false},
        RoamCase{"NetworkSixOtherFirstFive", kImsi, "262029", true}, RoamCase{"NetworkFour", kImsi, "2620", false},
        RoamCase{"NetworkFourPrefixOfPair", "232031234567890", "2320", false},
        RoamCase{"NetworkEmpty", kImsi, "", false},
        // Lengths of the IMSI: 6, 5, 4, empty; the network plugin is asked even so.
        RoamCase{"ImsiSix", "262019", "20801", true}, RoamCase{"ImsiFiveSame", "26201", "26201", false},
        RoamCase{"ImsiFiveOther", "26201", "20801", true}, RoamCase{"ImsiFour", "2620", "20801", false},
        RoamCase{"ImsiFourOnItsPrefix", "2620", "2620", false}, RoamCase{"ImsiEmpty", "", "20801", false},
        // Buffers filled to the brim with no NUL: read up to their ends only.
        RoamCase{"SimBufferFullSameCode", "", "99999", false, CarrierFault::SimFillsBuffer},
        RoamCase{"SimBufferFullOtherCode", "", "20801", true, CarrierFault::SimFillsBuffer},
        RoamCase{"NetworkCodeFullSameCode", "777771234567890", "", false, CarrierFault::NetInfoFillsCode},
        RoamCase{"NetworkCodeFullOtherCode", kImsi, "", true, CarrierFault::NetInfoFillsCode},
        // Failures: all answer false; nothing after the failing step is asked.
        RoamCase{"NullContainer", kImsi, "20801", false, CarrierFault::NoContainer, Asked::None},
        RoamCase{"NoSimPlugin", kImsi, "20801", false, CarrierFault::NoSim, Asked::None},
        RoamCase{"SimLookupThrows", kImsi, "20801", false, CarrierFault::SimLookupThrows, Asked::None},
        RoamCase{"GetImsiFalse", kImsi, "20801", false, CarrierFault::SimAnswersFalse, Asked::SimOnly},
        RoamCase{"NoNetworkPlugin", kImsi, "20801", false, CarrierFault::NoNetInfo, Asked::SimOnly},
        RoamCase{"NetworkLookupThrows", kImsi, "20801", false, CarrierFault::NetInfoLookupThrows, Asked::SimOnly},
        RoamCase{"GetRegisteredNetworkFalse", kImsi, "20801", false, CarrierFault::NetInfoAnswersFalse}),
    [](const auto& test) { return std::string(test.param.name); });

using RoamingCalls = netconnect::test::CarrierTest;

// The stored container is not used: only the argument counts.
TEST_F(RoamingCalls, UseTheGivenContainerNotTheStoredOne) {
  Start(kImsi, "20801");
  SimPlatform::Uninstall();
  EXPECT_TRUE(CNetConnectLogic::CheckRoamFromIMSI(&platform->Container()));

  platform->Install();
  netconnect::platform::PluginContainer empty;
  SimPlatform::ClearCalls();
  EXPECT_FALSE(CNetConnectLogic::CheckRoamFromIMSI(&empty));
  EXPECT_TRUE(SimPlatform::Calls("sim").empty());
}

// Only the container lookups are guarded: the plugins' own exceptions reach the caller.
TEST_F(RoamingCalls, ExceptionsFromThePluginCallsPassThrough) {
  Start(kImsi, "20801");
  netconnect::sim::Scenario s = netconnect::sim::World::Instance().Current();
  s.sim.faults["GetIMSI"] = netconnect::sim::Fault::Throw;
  platform->Load(s);
  EXPECT_THROW(CNetConnectLogic::CheckRoamFromIMSI(&platform->Container()), std::runtime_error);
  EXPECT_TRUE(SimPlatform::Calls("netinfo").empty());

  s.sim.faults.clear();
  s.netinfo.faults["GetRegisteredNetwork"] = netconnect::sim::Fault::Throw;
  platform->Load(s);
  EXPECT_THROW(CNetConnectLogic::CheckRoamFromIMSI(&platform->Container()), std::runtime_error);
  EXPECT_EQ(SimPlatform::Calls("sim"), std::vector<std::string>{netconnect::test::kGetImsiCall});
  EXPECT_EQ(SimPlatform::Calls("netinfo"), std::vector<std::string>{netconnect::test::kGetNetworkCall});
}

// Nothing is cached: each call asks both plugins again and follows their new answers.
TEST_F(RoamingCalls, AskBothPluginsAgainEveryTime) {
  Start(kImsi, "26201");
  EXPECT_FALSE(CNetConnectLogic::CheckRoamFromIMSI(&platform->Container()));
  netconnect::sim::Scenario s = netconnect::sim::World::Instance().Current();
  s.netinfo.networkCode = "20801";
  platform->Load(s);
  EXPECT_TRUE(CNetConnectLogic::CheckRoamFromIMSI(&platform->Container()));
  EXPECT_TRUE(CNetConnectLogic::CheckRoamFromIMSI(&platform->Container()));
  EXPECT_EQ(SimPlatform::Calls("sim").size(), 2u);
  EXPECT_EQ(SimPlatform::Calls("netinfo").size(), 2u);
}

}  // namespace
