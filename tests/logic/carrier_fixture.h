#pragma once
// The simulated SIM and network-information plugins behind a container, and the
// ways a scenario or the container can make them fail.
#include <gtest/gtest.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/sim_platform.h"

namespace netconnect::test {

enum class CarrierFault {
  None,
  NoContainer,      // the process-wide one missing, or a null argument
  NoSim,            // the container finds no SIM plugin
  SimLookupThrows,  // the container throws while looking it up
  SimAnswersFalse,  // GetIMSI returns false
  SimFillsBuffer,   // GetIMSI writes all 24 bytes, no NUL
  NoNetInfo,
  NetInfoLookupThrows,
  NetInfoAnswersFalse,  // GetRegisteredNetwork returns false
  NetInfoFillsCode,     // the 8-byte code written to the brim, no NUL
};

// The calls the plugins should see, as SimPlatform::Calls prints them: buffer and
// record prepared as the contract says (zeroed, first value 0, flag byte 1).
inline const char* const kGetImsiCall = "GetIMSI(zeroed=1)";
inline const char* const kGetNetworkCall = "GetRegisteredNetwork(first=0 flag=1 zeroed=1)";

class CarrierTest : public ::testing::Test {
 protected:
  // Loads a scenario with the given IMSI and network code, then applies the fault.
  void Start(const std::string& imsi, const std::string& networkCode, CarrierFault fault = CarrierFault::None) {
    netconnect::sim::Scenario s;
    s.name = "carrier";
    s.sim.imsi = imsi;
    s.netinfo.networkCode = networkCode;
    switch (fault) {
      case CarrierFault::NoSim:
        s.sim.present = false;
        break;
      case CarrierFault::SimAnswersFalse:
        s.sim.faults["GetIMSI"] = netconnect::sim::Fault::Fail;
        break;
      case CarrierFault::SimFillsBuffer:
        s.sim.faults["GetIMSI"] = netconnect::sim::Fault::Garbage;
        break;
      case CarrierFault::NoNetInfo:
        s.netinfo.present = false;
        break;
      case CarrierFault::NetInfoAnswersFalse:
        s.netinfo.faults["GetRegisteredNetwork"] = netconnect::sim::Fault::Fail;
        break;
      case CarrierFault::NetInfoFillsCode:
        s.netinfo.faults["GetRegisteredNetwork"] = netconnect::sim::Fault::Garbage;
        break;
      default:
        break;
    }
    platform.reset();  // the sibling plugins are one per process: unload before loading again
    platform = std::make_unique<SimPlatform>(std::move(s));
    platform->Install();
    const char* throwingClass = fault == CarrierFault::SimLookupThrows       ? sibling_ids::kSimClassId
                                : fault == CarrierFault::NetInfoLookupThrows ? sibling_ids::kNetworkInfoClassId
                                                                             : nullptr;
    if (throwingClass != nullptr) {
      platform->Container().SetLookupHook([throwingClass](const char* classId, int) {
        if (std::string(classId) == throwingClass) throw std::runtime_error("container failure");
      });
    }
    if (fault == CarrierFault::NoContainer) SimPlatform::Uninstall();
    m_noContainer = fault == CarrierFault::NoContainer;
    SimPlatform::ClearCalls();
  }

  // The container CheckRoamFromIMSI is given: null for NoContainer.
  IPluginContainer* Container() { return m_noContainer ? nullptr : &platform->Container(); }

  void TearDown() override { platform.reset(); }

  std::unique_ptr<SimPlatform> platform;

 private:
  bool m_noContainer = false;
};

}  // namespace netconnect::test
