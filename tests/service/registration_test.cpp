// Init and OnDestroy visit the device manager and the back-ends in their fixed order.
#include <string>
#include <vector>

#include "tests/support/service_fixture.h"

namespace {

using netconnect::test::SimPlatform;

// Joins the journal of all siblings in call order, so a comparison also checks the order between
// siblings. Arguments are left out.
std::vector<std::string> Registrations() {
  std::vector<std::string> calls;
  for (const auto& call : netconnect::sim::World::Instance().Journal()) calls.push_back(call.sibling + ":" + call.op);
  return calls;
}

class Registration : public netconnect::test::ServiceTest {};

// The WLAN and WiFiMan lookups answer the same object, so wlan is registered twice, before and
// after ndis. The second entry is expected, not a stray duplicate.
TEST_F(Registration, InitRegistersFourTimesThenWithTheDeviceManager) {
  Start();
  service->Init();
  EXPECT_EQ(Registrations(), (std::vector<std::string>{"dialup:RegisterNetConnectEvent", "wlan:RegisterNetConnectEvent",
                                                       "ndis:RegisterNetConnectEvent", "wlan:RegisterNetConnectEvent",
                                                       "devicemgr:RegisterDeviceMgrEvent"}));
}

TEST_F(Registration, OnDestroyLeavesTheDeviceManagerFirstThenTheBackends) {
  Start();
  service->Init();
  // Drops the five entries Init made, so the comparison sees what OnDestroy adds.
  SimPlatform::ClearCalls();
  service->OnDestroy();
  EXPECT_EQ(Registrations(),
            (std::vector<std::string>{"devicemgr:UnRegisterDeviceMgrEvent", "dialup:UnRegisterNetConnectEvent",
                                      "wlan:UnRegisterNetConnectEvent", "ndis:UnRegisterNetConnectEvent",
                                      "wlan:UnRegisterNetConnectEvent"}));
}

TEST_F(Registration, MissingSiblingsAreSkipped) {
  netconnect::sim::Scenario s;
  // Without wlan two of the five usual entries go, and without the device manager the last one,
  // which leaves dialup and ndis.
  s.wlan.present = false;
  s.deviceMgr.present = false;
  Start(s);
  service->Init();
  EXPECT_EQ(Registrations(),
            (std::vector<std::string>{"dialup:RegisterNetConnectEvent", "ndis:RegisterNetConnectEvent"}));
}

TEST_F(Registration, WithoutContainerNothingIsRegistered) {
  Start();
  // Must follow Start, which installs the container. The siblings stay loaded, so a stray call
  // would still show in the journal.
  SimPlatform::Uninstall();
  service->Init();
  EXPECT_TRUE(Registrations().empty());
}

TEST_F(Registration, OnDestroyWithoutContainerWritesItsLineAndUndoesNothing) {
  Start();
  service->Init();
  SimPlatform::ClearCalls();
  SimPlatform::Uninstall();
  ::testing::internal::CaptureStdout();
  service->OnDestroy();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "CNetConnectServiceImpl::OnDestroy(), get m_pPluginContainer failed\n");
  EXPECT_TRUE(Registrations().empty());
}

TEST_F(Registration, AFailureStopsAtItsPointKeepingWhatWasDone) {
  netconnect::sim::Scenario s;
  // The failing call is itself journalled, so ndis ends the list. The second wlan registration and
  // the device manager are not reached, and no unregistration follows for the two that succeeded.
  s.ndis.faults = {{"RegisterNetConnectEvent", netconnect::sim::Fault::Throw}};
  Start(s);
  EXPECT_NO_THROW(service->Init());
  EXPECT_EQ(Registrations(), (std::vector<std::string>{"dialup:RegisterNetConnectEvent", "wlan:RegisterNetConnectEvent",
                                                       "ndis:RegisterNetConnectEvent"}));
}

}  // namespace
