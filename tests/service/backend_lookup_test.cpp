// Every lookup of CNetConnectLogic asks the container afresh and answers null when
// there is no container, when the sibling is absent, or when the container throws.
#include <netconnect/logic/CNetConnectLogic.h>

#include <functional>
#include <stdexcept>

#include "tests/support/service_fixture.h"

namespace {

struct LookupCase {
  const char* name;
  std::function<void*()> lookUp;
  std::function<void(netconnect::sim::Scenario&)> removeSibling;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class BackendLookup : public netconnect::test::ServiceTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(BackendLookup, FoundOnlyWhileTheSiblingAndTheContainerAreThere) {
  const auto& c = GetParam();
  Start();
  EXPECT_NE(c.lookUp(), nullptr);

  netconnect::sim::Scenario absent;
  c.removeSibling(absent);
  platform->Load(absent);
  EXPECT_EQ(c.lookUp(), nullptr);

  platform->Load({});
  platform->Container().SetLookupHook([](const char*, int) { throw std::runtime_error("host failure"); });
  EXPECT_EQ(c.lookUp(), nullptr);

  platform->Container().SetLookupHook({});
  netconnect::test::SimPlatform::Uninstall();
  EXPECT_EQ(c.lookUp(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLookup, BackendLookup,
    ::testing::Values(
        LookupCase{"DialUp", [] { return static_cast<void*>(CNetConnectLogic::GetIDialUpServiceInterface()); },
                   [](netconnect::sim::Scenario& s) { s.dialup.present = false; }},
        LookupCase{"WiFiMan", [] { return static_cast<void*>(CNetConnectLogic::GetIWiFiManServiceInterface()); },
                   [](netconnect::sim::Scenario& s) { s.wlan.present = false; }},
        LookupCase{"WLAN", [] { return static_cast<void*>(CNetConnectLogic::GetIWLANServiceInterface()); },
                   [](netconnect::sim::Scenario& s) { s.wlan.present = false; }},
        LookupCase{"NDIS", [] { return static_cast<void*>(CNetConnectLogic::GetINDISServiceInterface()); },
                   [](netconnect::sim::Scenario& s) { s.ndis.present = false; }},
        LookupCase{"MultiDeviceMgr", [] { return static_cast<void*>(CNetConnectLogic::GetIMultiDeviceMgrInterface()); },
                   [](netconnect::sim::Scenario& s) { s.deviceMgr.present = false; }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BackendLookup, WlanIsTheWiFiManager) {
  Start();
  EXPECT_EQ(CNetConnectLogic::GetIWLANServiceInterface(), CNetConnectLogic::GetIWiFiManServiceInterface());
  // The class has no state: making and ending one is all there is to it.
  CNetConnectLogic logic;
  (void)logic;
}

}  // namespace
