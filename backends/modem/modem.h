#pragma once
// The AT modem shared by its three plugin roles (SIM, network information, dial-up):
// one process-wide object with at most one open session, so that only one operation at a
// time talks to the port. A session opens the port (ours alone while open: serial_port.h),
// sets ATE0 V1 Q0 +CMEE=1 (each on its own when the modem refuses the line) and runs
// the operation's commands, each with the command timeout; the first timeout, hang-up or
// garbage ends the operation with failure. The session stays open while it is held (a
// sink is registered: its idle codes are read and AT+CREG=2, AT+CEREG=2 enabled) or a
// data call is up; otherwise it closes after each operation.
//
// While a data call is up no command goes to the port: status, IMSI and operator come
// from what the session learnt before and from the idle codes since.
//
// The port and the timeouts are read afresh for every operation: the port from
// ConfiguredModemPort() (modem_port.h), the command timeout from
// $NETCONNECT_MODEM_TIMEOUT_MS (default 3000), the dial timeout from
// $NETCONNECT_MODEM_DIAL_TIMEOUT_MS (default 60000).

#include <netconnect/export.h>
#include <netconnect/util/result.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
  int pinFailure = 0;                        // the code of AT+CPIN?'s failure (modem_errors.h)
  std::optional<Registration> registration;  // the better of +CREG and +CEREG
  std::string operatorName, operatorCode;
  int rssi = 99;
  bool Ready() const { return answers && pin == "READY" && registration && registration->Registered(); }
  // Why it is not Ready (a code of modem_errors.h); 0 when it is.
  int NotReadyCode() const;
};

struct DialOutcome {
  bool connected = false;
  std::string text;  // "CONNECT 150000000", "NO CARRIER", "BUSY", "+CME ERROR: 30", "timeout", "cancelled"
  int code = 0;      // of modem_errors.h; 0 when connected
};

class Session;

class NC_VISIBLE Modem {
 public:
  static Modem& Instance();

  // Each operation answers its value or why there is none: a code of modem_errors.h and
  // a text ("timeout after AT+CIMI on /dev/ttyUSB2", "/dev/ttyUSB2: ...").
  Result<std::string> Imsi(const ModemConfig& config);
  Result<std::string> OperatorCode(const ModemConfig& config);
  Result<ModemStatus> Status(const ModemConfig& config);
  // ATD*99#: waits for the result code until the dial timeout or `cancelFd`. On CONNECT
  // the session stays open with DTR up and sends nothing more: the data call is the host's.
  // Cancelled with `leaveRunning` set, the dial is left to the modem (the port closes
  // with DTR up) instead of aborted.
  DialOutcome Dial(const ModemConfig& config, int cancelFd, const std::atomic<bool>* leaveRunning = nullptr);
  // Drops DTR and sends ATH; succeeds when the modem confirms.
  Result<void> HangUp(const ModemConfig& config);
  bool CallUp() const;

  // Keeps the session open until as many Unhold calls; its idle codes are enabled.
  // Neither waits for an operation in progress.
  void Hold();
  void Unhold();
  // Waits up to `most` (or until `wakeFd` turns readable) for unsolicited codes and
  // answers them oldest first, codes read during commands included. While a call is up
  // the line carries data: only NO CARRIER, which ends the call, is taken from it.
  std::vector<std::string> WaitUnsolicited(const ModemConfig& config, int wakeFd, std::chrono::milliseconds most);

 private:
  Modem() = default;
  // Opens (or keeps) the session for `config`.
  Result<std::shared_ptr<Session>> Acquire(const ModemConfig& config);
  // Closes the session unless something keeps it.
  void Finish();
  bool LockPort(std::unique_lock<std::mutex>& lock, int wakeFd);
  std::vector<std::string> Learn(std::vector<std::string> lines);

  std::mutex m_portMutex;  // one operation at a time; guards everything below
  std::shared_ptr<Session> m_session;
  std::atomic<int> m_holds{0};
  std::atomic<bool> m_callUp{false};
  ModemStatus m_known;  // the last status read, and the idle codes since
  std::optional<std::string> m_imsi;
};

}  // namespace netconnect::backends
