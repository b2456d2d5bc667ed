#pragma once
// What a scenario tells the simulated siblings: which exist, what they answer,
// which operations fail or throw, and a timeline of events to report.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/siblings/scenario_records.h"

namespace netconnect::sim {

// How an operation misbehaves. Fail answers false, null or 0; Garbage answers
// out-of-range numbers and unterminated texts that fill their buffers.
enum class Fault : std::uint8_t { None, Fail, Throw, Garbage };

// Faults are keyed by operation name, as the siblings journal their calls. Every
// name a sibling heeds, and what each fault makes it do (Garbage answers like Fail
// where an operation has nothing to garble):
//
// Back-ends (dialup, wlan, ndis):
//   "Connect", "Disconnect", "IsReady"            Fail/Garbage: false. Throw.
//   "CancelConnect", "RegisterNetConnectEvent",
//   "UnRegisterNetConnectEvent"                    no result: only Throw acts; it throws
//                                                  before the sink list changes.
//   "GetConnectStatus", "GetDeviceList"           Fail/Garbage: a null set. Throw.
// Record sets a back-end hands out (the status sets of its state events too),
// prefixed "status." or "devices.":
//   "MoveFirst", "MoveNext"                       Fail/Garbage: false, cursor unmoved. Throw.
//   "status.GetProfileName", "status.GetDeviceName",
//   "devices.GetDeviceName", "devices.GetDeviceType",
//   "devices.GetMac"                              Fail: null. Garbage: a NUL-terminated
//                                                  1000-unit text, longer than any field
//                                                  of the flat records. Throw.
//   "status.GetConnectState", "status.GetSignalStrength",
//   "devices.GetConnectState"                     Fail: 0. Garbage: INT_MIN. Throw.
//   "status.GetConnectType", "devices.GetConnectType"
//                                                 Fail: 0. Garbage: INT_MAX. Throw.
//   "Release"                                     only Throw acts: the set frees itself
//                                                  first, then throws.
// Multi-device manager: "RegisterDeviceMgrEvent", "UnRegisterDeviceMgrEvent" (only Throw).
// SIM: "GetIMSI"                                  Fail: false. Garbage: true with all 24
//                                                  bytes '9', no NUL. Throw.
// Network information: "GetRegisteredNetwork"     Fail: false. Garbage: true with the
//                                                  8-byte code '7' throughout, no NUL. Throw.
// Lookups themselves are faulted in the container (PluginContainer::SetLookupHook),
// or answered null by leaving a sibling out (present = false).
using FaultMap = std::map<std::string, Fault>;

struct BackendScenario {
  bool present = true;
  bool ready = true;
  bool connectResult = true;
  bool disconnectResult = true;
  std::optional<StatusRecords> status = StatusRecords{};  // nullopt: null set
  std::optional<DeviceRecords> devices = DeviceRecords{};
  FaultMap faults;
  // The names of its state numbers; empty: the simulated back-end's own. A recording keeps
  // those of the back-end it was made from, so a replay names its states as that one did.
  std::map<int, std::string> stateNames;
  bool operator==(const BackendScenario&) const = default;
};

struct DeviceMgrScenario {
  bool present = true;
  FaultMap faults;
  bool operator==(const DeviceMgrScenario&) const = default;
};

struct SimScenario {
  bool present = true;
  std::string imsi;
  FaultMap faults;  // "GetIMSI"
  bool operator==(const SimScenario&) const = default;
};

struct NetInfoScenario {
  bool present = true;
  std::string networkCode;
  FaultMap faults;  // "GetRegisteredNetwork"
  bool operator==(const NetInfoScenario&) const = default;
};

struct Scenario {
  std::string name = "empty";
  std::string description;  // prose for the reader of the scenario file; nothing acts on it
  BackendScenario dialup;
  BackendScenario wlan;
  BackendScenario ndis;
  DeviceMgrScenario deviceMgr;
  SimScenario sim;
  NetInfoScenario netinfo;
  Timeline timeline;
  bool operator==(const Scenario&) const = default;
};

}  // namespace netconnect::sim
