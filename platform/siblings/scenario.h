#pragma once
// What a scenario tells the simulated siblings: which exist, what they answer,
// which operations fail or throw, and a timeline of events to report.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ncsim {

// How an operation misbehaves. Fail answers false, null or 0; Garbage answers
// out-of-range numbers and unterminated texts that fill their buffers.
enum class Fault { None, Fail, Throw, Garbage };

struct StatusRecord {
  std::string profile;  // UTF-8; converted to UTF-16 when handed out
  std::string device;
  int state = 0;
  int type = 0;
  int signal = 0;
  bool nullProfile = false;  // hand out a null profile pointer
  bool nullDevice = false;
  bool operator==(const StatusRecord&) const = default;
};

struct DeviceRecord {
  std::string device;
  std::string deviceType;
  std::string mac;
  int state = 0;
  int type = 0;
  bool nullMac = false;
  bool operator==(const DeviceRecord&) const = default;
};

// Faults are keyed by operation name: "Connect", "GetConnectStatus", ... and, for the
// record sets a back-end hands out, "status.MoveFirst", "devices.GetMac" and so on.
using FaultMap = std::map<std::string, Fault>;

struct BackendScenario {
  bool present = true;
  bool ready = true;
  bool connectResult = true;
  bool disconnectResult = true;
  std::optional<std::vector<StatusRecord>> status = std::vector<StatusRecord>{};  // nullopt: null set
  std::optional<std::vector<DeviceRecord>> devices = std::vector<DeviceRecord>{};
  FaultMap faults;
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
  FaultMap faults;  // "GetIMSI"; Garbage fills all 24 bytes with no NUL
  bool operator==(const SimScenario&) const = default;
};

struct NetInfoScenario {
  bool present = true;
  std::string networkCode;
  FaultMap faults;  // "GetRegisteredNetwork"; Garbage fills the 8-byte code with no NUL
  bool operator==(const NetInfoScenario&) const = default;
};

struct TimelineEvent {
  enum class Kind { State, Message };
  int delayMs = 0;            // after the previous event of the same back-end
  std::string backend;        // "dialup", "wlan" or "ndis"
  Kind kind = Kind::State;
  std::vector<StatusRecord> records;  // State: the record set reported
  std::string message;                // Message: the text reported
  bool nullMessage = false;
  bool operator==(const TimelineEvent&) const = default;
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
  std::vector<TimelineEvent> timeline;
  bool operator==(const Scenario&) const = default;
};

}  // namespace ncsim
