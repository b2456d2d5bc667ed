#pragma once
// The operations a scenario's faults may name, one list for both sides: the
// simulated siblings journal and fault their calls under these names, and the
// scenario reader accepts only these (scenario.h says what each fault does).

#include <array>

namespace netconnect::sim::fault_ops {

// Back-ends (dialup, wlan, ndis).
inline constexpr const char* kConnect = "Connect";
inline constexpr const char* kDisconnect = "Disconnect";
inline constexpr const char* kCancelConnect = "CancelConnect";
inline constexpr const char* kGetConnectStatus = "GetConnectStatus";
inline constexpr const char* kGetDeviceList = "GetDeviceList";
inline constexpr const char* kRegisterNetConnectEvent = "RegisterNetConnectEvent";
inline constexpr const char* kUnRegisterNetConnectEvent = "UnRegisterNetConnectEvent";
inline constexpr const char* kIsReady = "IsReady";

// Record sets a back-end hands out, named "status.OP" or "devices.OP".
inline constexpr const char* kStatusSet = "status";
inline constexpr const char* kDeviceSet = "devices";
inline constexpr const char* kRelease = "Release";
inline constexpr const char* kMoveFirst = "MoveFirst";
inline constexpr const char* kMoveNext = "MoveNext";
inline constexpr const char* kGetProfileName = "GetProfileName";
inline constexpr const char* kGetDeviceName = "GetDeviceName";
inline constexpr const char* kGetDeviceType = "GetDeviceType";
inline constexpr const char* kGetConnectState = "GetConnectState";
inline constexpr const char* kGetConnectType = "GetConnectType";
inline constexpr const char* kGetSignalStrength = "GetSignalStrength";
inline constexpr const char* kGetMac = "GetMac";

// The other siblings.
inline constexpr const char* kRegisterDeviceMgrEvent = "RegisterDeviceMgrEvent";
inline constexpr const char* kUnRegisterDeviceMgrEvent = "UnRegisterDeviceMgrEvent";
inline constexpr const char* kGetIMSI = "GetIMSI";
inline constexpr const char* kGetRegisteredNetwork = "GetRegisteredNetwork";

inline constexpr std::array kBackend = {kConnect,
                                        kDisconnect,
                                        kCancelConnect,
                                        kGetConnectStatus,
                                        kGetDeviceList,
                                        kRegisterNetConnectEvent,
                                        kUnRegisterNetConnectEvent,
                                        kIsReady};
inline constexpr std::array kStatusSetOps = {kRelease,       kMoveFirst,       kMoveNext,       kGetProfileName,
                                             kGetDeviceName, kGetConnectState, kGetConnectType, kGetSignalStrength};
inline constexpr std::array kDeviceSetOps = {kRelease,       kMoveFirst,       kMoveNext,       kGetDeviceName,
                                             kGetDeviceType, kGetConnectState, kGetConnectType, kGetMac};
inline constexpr std::array kDeviceMgr = {kRegisterDeviceMgrEvent, kUnRegisterDeviceMgrEvent};
inline constexpr std::array kSim = {kGetIMSI};
inline constexpr std::array kNetInfo = {kGetRegisteredNetwork};

}  // namespace netconnect::sim::fault_ops
