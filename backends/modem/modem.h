#pragma once
// The AT modem shared by its three plugin roles (SIM, network information, dial-up):
// one process-wide object, so that only one operation at a time talks to the port.
// Each operation opens the port, switches echo off (an echo that stays is understood
// too), runs its commands, each with the command timeout, and closes the port again;
// the first timeout, hang-up or garbage ends the operation with failure.
//
// The port and the timeouts are read afresh for every operation: the port from
// ConfiguredModemPort() (modem_port.h), the command timeout from
// $NETCONNECT_MODEM_TIMEOUT_MS (default 3000), the dial timeout from
// $NETCONNECT_MODEM_DIAL_TIMEOUT_MS (default 60000).

#include <netconnect/export.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "backends/modem/at_answers.h"
#include "backends/modem/at_channel.h"

namespace netconnect::backends {

struct NC_VISIBLE ModemConfig {
  std::string port;
  std::chrono::milliseconds timeout{3000};
  std::chrono::milliseconds dialTimeout{60000};
  static ModemConfig FromEnvironment();
};

// What the modem says of its SIM, registration and signal.
struct ModemStatus {
  bool answers = false;
  std::string pin;                           // "READY", "SIM PIN", ...; empty when unread
  std::optional<Registration> registration;  // the better of +CREG and +CEREG
  std::string operatorName, operatorCode;
  int rssi = 99;
  bool Ready() const { return answers && pin == "READY" && registration && registration->Registered(); }
};

struct DialOutcome {
  bool connected = false;
  std::string text;  // "CONNECT 150000000", "NO CARRIER", "BUSY", "+CME ERROR: 30", "timeout", "cancelled"
};

class Session;

class NC_VISIBLE Modem {
 public:
  static Modem& Instance();

  // The reason of the last failed operation ("timeout after AT+CIMI", "/dev/ttyUSB2: ...").
  std::string LastFailure() const;

  std::optional<std::string> Imsi(const ModemConfig& config);
  std::optional<std::string> OperatorCode(const ModemConfig& config);
  std::optional<ModemStatus> Status(const ModemConfig& config);
  // ATD*99#: waits for the result code until the dial timeout or `cancelFd`. On CONNECT
  // the port is closed with DTR left up: the data call is the host's (see README).
  DialOutcome Dial(const ModemConfig& config, int cancelFd);
  // Drops DTR and sends ATH; true when the modem confirms.
  bool HangUp(const ModemConfig& config);

 private:
  Modem() = default;
  void Fail(std::string reason);
  std::unique_ptr<Session> Open(const ModemConfig& config, bool pulseDtr = false);
  mutable std::mutex m_failureMutex;
  std::string m_lastFailure;
  std::mutex m_portMutex;  // one operation at a time
};

}  // namespace netconnect::backends
