#pragma once
// The GetLastError codes of the AT modem's roles and the reason each stands for. A code
// carries its detail where one is needed: the errno of a port that would not open, the
// process that holds the port, the number of a +CME ERROR. 0 is no error.
//
//   1             no modem port is set
//   2             the port is not a serial port
//   3             the modem did not answer in time
//   4             the port hung up
//   5             the modem answered garbage
//   6             the modem answered ERROR
//   7             no SIM in the modem
//   8             the SIM is not ready (it waits for a PIN or PUK)
//   9             the modem is not registered with a network
//   10            the modem answered without the value asked for
//   11            a data call holds the port, no commands go to it
//   12            a dial is pending already
//   13            the operation was cancelled
//   14            the modem answered NO CARRIER, BUSY, NO ANSWER or NO DIALTONE
//   0x10000 + e   the port cannot be opened, errno e
//   0x20000 + n   +CME ERROR n (0x20000 + 0xFFFF: a +CME ERROR without a known number)
//   0x1000000 + p the port is held by process p

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace netconnect::backends {

enum ModemError : int {
  kModemNoError = 0,
  kModemNoPort = 1,
  kModemNotSerial = 2,
  kModemTimeout = 3,
  kModemHangUp = 4,
  kModemGarbage = 5,
  kModemErrorAnswer = 6,
  kModemNoSim = 7,
  kModemSimNotReady = 8,
  kModemNotRegistered = 9,
  kModemNoValue = 10,
  kModemCallUp = 11,
  kModemDialPending = 12,
  kModemCancelled = 13,
  kModemCallFailed = 14,
};

constexpr int kModemOpenFailedBase = 0x10000;
constexpr int kModemCmeErrorBase = 0x20000;
constexpr int kModemCmeUnknown = 0xFFFF;
constexpr int kModemBusyBase = 0x1000000;

constexpr int ModemOpenFailed(int err) { return kModemOpenFailedBase + (err & 0xFFFF); }
constexpr int ModemCmeError(int n) {
  return kModemCmeErrorBase + (n >= 0 && n < kModemCmeUnknown ? n : kModemCmeUnknown);
}
constexpr int ModemBusy(int pid) { return kModemBusyBase + (pid > 0 && pid < kModemBusyBase ? pid : 0); }

// The text of the +CME ERROR numbers a modem of this plugin meets; null for others.
inline const char* CmeErrorText(int n) {
  static constexpr std::array<std::pair<int, const char*>, 31> kTexts = {{
      {0, "phone failure"},
      {3, "operation not allowed"},
      {4, "operation not supported"},
      {5, "PH-SIM PIN required"},
      {10, "SIM not inserted"},
      {11, "SIM PIN required"},
      {12, "SIM PUK required"},
      {13, "SIM failure"},
      {14, "SIM busy"},
      {15, "SIM wrong"},
      {16, "incorrect password"},
      {17, "SIM PIN2 required"},
      {18, "SIM PUK2 required"},
      {20, "memory full"},
      {21, "invalid index"},
      {22, "not found"},
      {23, "memory failure"},
      {30, "no network service"},
      {31, "network timeout"},
      {32, "network not allowed, emergency calls only"},
      {100, "unknown"},
      {103, "illegal MS"},
      {106, "illegal ME"},
      {107, "GPRS services not allowed"},
      {111, "PLMN not allowed"},
      {112, "location area not allowed"},
      {113, "roaming not allowed in this location area"},
      {132, "service option not supported"},
      {133, "requested service option not subscribed"},
      {134, "service option temporarily out of order"},
      {149, "PDP authentication failure"},
  }};
  for (const auto& [number, text] : kTexts) {
    if (number == n) return text;
  }
  return nullptr;
}

// The reason of a code ("the port is held by process 4242", "+CME ERROR 10: SIM not
// inserted"); empty for 0 and for codes that are none of the above.
inline std::string ModemErrorText(int code) {
  static constexpr std::array<const char*, 15> kPlain = {
      "",
      "no modem port is set (settings modem port, or NETCONNECT_MODEM_PORT)",
      "the port is not a serial port",
      "the modem did not answer in time",
      "the port hung up",
      "the modem answered garbage",
      "the modem answered ERROR",
      "no SIM in the modem",
      "the SIM is not ready (PIN or PUK needed)",
      "the modem is not registered with a network",
      "the modem answered without the value asked for",
      "a data call holds the port",
      "a dial is pending already",
      "cancelled",
      "the call did not come up",
  };
  if (code >= 0 && code < static_cast<int>(kPlain.size())) return kPlain[static_cast<std::size_t>(code)];
  if (code >= kModemBusyBase && code < 2 * kModemBusyBase) {
    const int pid = code - kModemBusyBase;
    return pid > 0 ? "the port is held by process " + std::to_string(pid) : "the port is held by another process";
  }
  if (code >= kModemCmeErrorBase && code <= kModemCmeErrorBase + kModemCmeUnknown) {
    const int n = code - kModemCmeErrorBase;
    if (n == kModemCmeUnknown) return "the modem answered +CME ERROR";
    const char* text = CmeErrorText(n);
    return "+CME ERROR " + std::to_string(n) + (text ? std::string(": ") + text : std::string());
  }
  if (code > kModemOpenFailedBase && code < kModemCmeErrorBase) {
    char buffer[128] = {};
    // The GNU form answers a pointer, which may not be the buffer.
    const char* text = strerror_r(code - kModemOpenFailedBase, buffer, sizeof buffer);
    return std::string("the port cannot be opened: ") + text;
  }
  return {};
}

}  // namespace netconnect::backends
