#pragma once
// ModemManager's names and numbers the modem roles read, and the GetLastError codes of
// those roles with their reasons. State numbers are the dial-up ones (dialup_state.h).

#include <cstdint>
#include <string>

#include "backends/modem/dialup_state.h"

namespace netconnect::backends {

namespace mm {
inline constexpr const char* kService = "org.freedesktop.ModemManager1";
inline constexpr const char* kManagerPath = "/org/freedesktop/ModemManager1";
inline constexpr const char* kModem = "org.freedesktop.ModemManager1.Modem";
inline constexpr const char* kModem3gpp = "org.freedesktop.ModemManager1.Modem.Modem3gpp";
inline constexpr const char* kSimple = "org.freedesktop.ModemManager1.Modem.Simple";
inline constexpr const char* kSim = "org.freedesktop.ModemManager1.Sim";
inline constexpr const char* kBearer = "org.freedesktop.ModemManager1.Bearer";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// MMModemState (signed).
enum ModemState : std::int64_t {
  kFailed = -1,
  kUnknown = 0,
  kInitializing = 1,
  kLocked = 2,
  kDisabled = 3,
  kDisabling = 4,
  kEnabling = 5,
  kEnabled = 6,
  kSearching = 7,
  kRegistered = 8,
  kDisconnecting = 9,
  kConnecting = 10,
  kConnected = 11,
};

// MMModemLock: none, or the code the SIM waits for.
inline constexpr std::uint64_t kLockUnknown = 0;
inline constexpr std::uint64_t kLockNone = 1;

// MMModem3gppRegistrationState.
inline bool RegisteredHome(std::uint64_t r) { return r == 1 || r == 6 || r == 9; }
inline bool RegisteredRoaming(std::uint64_t r) { return r == 5 || r == 7 || r == 10; }
inline constexpr std::uint64_t kRegistrationSearching = 2;
}  // namespace mm

enum MmError : int {
  kMmOk = 0,
  kMmNoManager = 1,      // ModemManager does not answer on the system bus
  kMmNoModem = 2,        // ModemManager knows no modem
  kMmNoSim = 3,          // the modem has no SIM
  kMmSimLocked = 4,      // the SIM waits for its PIN (or PUK)
  kMmNotRegistered = 5,  // the modem is not registered with a network
  kMmConnectFailed = 6,  // ModemManager refused or failed the call; its error name is in the message
  kMmNotAuthorised = 7,  // the bus's policy or ModemManager's permission check refused us
  kMmBadParameter = 8,   // Connect's block is not of the documented form
  kMmNoValue = 9,        // ModemManager has not read the value (yet), or it is malformed
};

inline const char* MmErrorText(int code) {
  switch (code) {
    case kMmNoManager:
      return "ModemManager does not answer on the system bus";
    case kMmNoModem:
      return "ModemManager knows no modem";
    case kMmNoSim:
      return "the modem has no SIM";
    case kMmSimLocked:
      return "the SIM is locked (PIN or PUK needed)";
    case kMmNotRegistered:
      return "the modem is not registered with a network";
    case kMmConnectFailed:
      return "the data call failed";
    case kMmNotAuthorised:
      return "not authorised: the system bus or ModemManager refused the request";
    case kMmBadParameter:
      return "the parameter block is not an APN line";
    case kMmNoValue:
      return "ModemManager has no such value for the modem";
    default:
      return nullptr;
  }
}

inline int MmErrorOfReply(const std::string& name) {
  const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
  if (has("Unauthorized") || has("AccessDenied") || has("NotAuthorized") || has("PermissionDenied"))
    return kMmNotAuthorised;
  if (has("ServiceUnknown") || has("NameHasNoOwner") || has("NoReply") || has("Disconnected")) return kMmNoManager;
  if (has("SimPin") || has("SimPuk")) return kMmSimLocked;
  return kMmConnectFailed;
}

}  // namespace netconnect::backends
