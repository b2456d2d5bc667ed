#pragma once
// What the Wi-Fi back-end reports, in its own numbers: the states of its devices and
// connections (from NetworkManager's device and active-connection states) and its
// GetLastError codes with their reasons.

#include <cstdint>

namespace netconnect::backends {

enum WlanState : int {
  kWlanDisconnected = 0,  // idle, or a saved connection / visible network not in use
  kWlanConnecting = 1,    // preparing, configuring, authenticating, getting an address
  kWlanConnected = 2,
  kWlanDisconnecting = 3,
  kWlanUnavailable = 4,  // the device is unmanaged, switched off or missing its firmware
};

enum WlanError : int {
  kWlanOk = 0,
  kWlanNoManager = 1,          // NetworkManager does not answer on the system bus
  kWlanNotAuthorised = 2,      // the bus's policy or NetworkManager's permission check refused us
  kWlanNoSuchConnection = 3,   // no saved connection, active connection or visible network of that name
  kWlanSecretNeeded = 4,       // the network needs a secret and no saved connection holds one
  kWlanDeviceUnavailable = 5,  // no Wi-Fi device that can connect now
  kWlanBadParameter = 6,       // Connect's block holds no NUL-terminated name
  kWlanFailed = 7,             // NetworkManager answered with another error
};

// NetworkManager's NMDeviceState.
inline int WlanStateOfDevice(std::uint64_t state) {
  if (state < 30) return kWlanUnavailable;                    // unknown, unmanaged, unavailable
  if (state == 30 || state >= 120) return kWlanDisconnected;  // disconnected, failed
  if (state == 100) return kWlanConnected;
  if (state == 110) return kWlanDisconnecting;
  return kWlanConnecting;  // prepare, config, need-auth, ip-config, ip-check, secondaries
}

// NetworkManager's NMActiveConnectionState.
inline int WlanStateOfActiveConnection(std::uint64_t state) {
  switch (state) {
    case 1:
      return kWlanConnecting;
    case 2:
      return kWlanConnected;
    case 3:
      return kWlanDisconnecting;
    default:
      return kWlanDisconnected;  // unknown, deactivated
  }
}

inline const char* WlanStateName(int state) {
  switch (state) {
    case kWlanDisconnected:
      return "disconnected";
    case kWlanConnecting:
      return "connecting";
    case kWlanConnected:
      return "connected";
    case kWlanDisconnecting:
      return "disconnecting";
    case kWlanUnavailable:
      return "unavailable";
    default:
      return nullptr;
  }
}

// The reason of a GetLastError code; null for 0 and unknown codes.
inline const char* WlanErrorText(int code) {
  switch (code) {
    case kWlanNoManager:
      return "NetworkManager does not answer on the system bus";
    case kWlanNotAuthorised:
      return "not authorised: the system bus or NetworkManager refused the request";
    case kWlanNoSuchConnection:
      return "no saved connection or visible network of that name";
    case kWlanSecretNeeded:
      return "the network needs a secret: save a connection for it first (no secrets pass through here)";
    case kWlanDeviceUnavailable:
      return "no Wi-Fi device is available to connect";
    case kWlanBadParameter:
      return "the parameter block holds no connection name";
    case kWlanFailed:
      return "NetworkManager refused the request";
    default:
      return nullptr;
  }
}

}  // namespace netconnect::backends
