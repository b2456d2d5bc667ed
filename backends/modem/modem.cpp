#include "backends/modem/modem.h"

#include <cstdlib>
#include <memory>

#include "backends/modem/modem_port.h"
#include "backends/modem/serial_port.h"

namespace netconnect::backends {

namespace {

std::chrono::milliseconds FromEnv(const char* name, std::chrono::milliseconds fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long long ms = std::strtoll(text, &end, 10);
  if (*end != '\0' || ms <= 0 || ms > 3'600'000) return fallback;
  return std::chrono::milliseconds(ms);
}

}  // namespace

// One open port with its channel; the first failing command finishes it.
class Session {
 public:
  Session(std::unique_ptr<SerialPort> port, ModemConfig config)
      : m_port(std::move(port)), m_channel(*m_port), m_config(std::move(config)) {}
  // Runs one command; a reply that is no final result code (timeout, hang-up, garbage)
  // ends the session: nothing after it could be trusted to be its command's answer.
  const AtReply& Run(const std::string& command, std::string_view prefix = {},
                     std::optional<std::chrono::milliseconds> timeout = {}, int cancelFd = -1) {
    if (m_broken) return m_last;
    m_last = m_channel.Command(command, timeout.value_or(m_config.timeout), prefix, cancelFd);
    if (m_last.failure != AtReply::Failure::None) {
      m_broken = true;
      m_failure = m_last.Describe() + " after " + command + " on " + m_port->Path();
    } else if (!m_last.final.Ok()) {
      m_failure = m_last.final.text + " after " + command;
    }
    return m_last;
  }
  void DiscardUntilQuiet() { m_channel.DiscardUntilQuiet(std::chrono::milliseconds(100), m_config.timeout); }
  bool Broken() const { return m_broken; }
  const AtReply& Last() const { return m_last; }
  const std::string& Failure() const { return m_failure; }
  SerialPort& Port() { return *m_port; }

 private:
  std::unique_ptr<SerialPort> m_port;
  AtChannel m_channel;
  ModemConfig m_config;
  AtReply m_last;
  bool m_broken = false;
  std::string m_failure;
};

ModemConfig ModemConfig::FromEnvironment() {
  ModemConfig config;
  config.port = ConfiguredModemPort();
  config.timeout = FromEnv("NETCONNECT_MODEM_TIMEOUT_MS", config.timeout);
  config.dialTimeout = FromEnv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS", config.dialTimeout);
  return config;
}

Modem& Modem::Instance() {
  static Modem modem;
  return modem;
}

std::string Modem::LastFailure() const {
  std::lock_guard lock(m_failureMutex);
  return m_lastFailure;
}

void Modem::Fail(std::string reason) {
  std::lock_guard lock(m_failureMutex);
  m_lastFailure = std::move(reason);
}

// Opens the port and turns echo off; null (with the reason kept) when the modem is not
// there. `pulseDtr` first drops DTR, which takes a modem in data mode back to commands.
std::unique_ptr<Session> Modem::Open(const ModemConfig& config, bool pulseDtr) {
  if (config.port.empty()) {
    Fail("no modem port set (settings modem port, or NETCONNECT_MODEM_PORT)");
    return nullptr;
  }
  std::string error;
  auto port = SerialPort::Open(config.port, error);
  if (!port) {
    Fail(error);
    return nullptr;
  }
  if (pulseDtr) port->PulseDtr();
  auto session = std::make_unique<Session>(std::move(port), config);
  // A result code the modem gave a previous user late (a dial's NO CARRIER) may answer
  // the first command: then everything still coming is dropped, and the command is tried
  // once more so that every later answer is its own command's.
  if (!session->Run("ATE0").Ok() && !session->Broken()) {
    session->DiscardUntilQuiet();
    session->Run("ATE0");
  }
  if (!session->Last().Ok()) {
    Fail(session->Failure());
    return nullptr;
  }
  return session;
}

std::optional<std::string> Modem::Imsi(const ModemConfig& config) {
  std::lock_guard lock(m_portMutex);
  auto opened = Open(config);
  if (!opened) return {};
  Session& session = *opened;
  const AtReply& reply = session.Run("AT+CIMI");
  if (!reply.Ok()) {
    Fail(session.Failure());
    return std::nullopt;
  }
  auto imsi = ImsiOf(reply.lines);
  if (!imsi) Fail("AT+CIMI answered no IMSI");
  return imsi;
}

std::optional<std::string> Modem::OperatorCode(const ModemConfig& config) {
  std::lock_guard lock(m_portMutex);
  auto opened = Open(config);
  if (!opened) return {};
  Session& session = *opened;
  if (!session.Run("AT+COPS=3,2").Ok()) {
    Fail(session.Failure());
    return std::nullopt;
  }
  const AtReply& reply = session.Run("AT+COPS?", "+COPS:");
  if (!reply.Ok()) {
    Fail(session.Failure());
    return std::nullopt;
  }
  const auto line = LineWith(reply.lines, "+COPS:");
  const auto answer = line ? OperatorOf(*line) : std::nullopt;
  auto code = answer ? OperatorCodeOf(*answer) : std::nullopt;
  if (!code) Fail("AT+COPS? answered no numeric operator");
  return code;
}

std::optional<ModemStatus> Modem::Status(const ModemConfig& config) {
  std::lock_guard lock(m_portMutex);
  auto opened = Open(config);
  if (!opened) return {};
  Session& session = *opened;
  ModemStatus status;
  status.answers = true;
  if (const AtReply& r = session.Run("AT+CPIN?", "+CPIN:"); r.Ok()) {
    if (const auto line = LineWith(r.lines, "+CPIN:")) status.pin = PinStateOf(*line).value_or("");
  }
  // The circuit-switched and the LTE registration; a modem without LTE answers ERROR.
  for (const auto& [command, prefix] : {std::pair{"AT+CREG?", "+CREG:"}, std::pair{"AT+CEREG?", "+CEREG:"}}) {
    const AtReply& r = session.Run(command, prefix);
    if (!r.Ok()) continue;
    const auto reg = SolicitedRegistrationOf(r.lines);
    if (reg && (!status.registration || (reg->Registered() && !status.registration->Registered()))) {
      status.registration = reg;
    }
  }
  for (const auto& [format, target] : {std::pair{"0", &status.operatorName}, std::pair{"2", &status.operatorCode}}) {
    if (!session.Run(std::string("AT+COPS=3,") + format).Ok()) continue;
    const AtReply& r = session.Run("AT+COPS?", "+COPS:");
    const auto line = r.Ok() ? LineWith(r.lines, "+COPS:") : std::nullopt;
    if (const auto answer = line ? OperatorOf(*line) : std::nullopt; answer && answer->format) *target = answer->oper;
  }
  if (const AtReply& r = session.Run("AT+CSQ", "+CSQ:"); r.Ok()) {
    if (const auto line = LineWith(r.lines, "+CSQ:")) {
      if (const auto signal = SignalOf(*line)) status.rssi = signal->rssi;
    }
  }
  if (session.Broken()) {
    Fail(session.Failure());
    return std::nullopt;
  }
  return status;
}

DialOutcome Modem::Dial(const ModemConfig& config, int cancelFd) {
  std::lock_guard lock(m_portMutex);
  auto opened = Open(config);
  // The sinks are told why: a port that does not open, or a modem that never answers.
  if (!opened) return {false, LastFailure()};
  Session& session = *opened;
  const AtReply& reply = session.Run("ATD*99#", {}, config.dialTimeout, cancelFd);
  DialOutcome outcome{false, reply.Describe()};
  if (reply.failure == AtReply::Failure::None && reply.final.kind == FinalResult::Kind::Connect) {
    outcome.connected = true;
    session.Port().KeepLineOnClose();
    return outcome;
  }
  if (reply.failure == AtReply::Failure::Cancelled || reply.failure == AtReply::Failure::Timeout) {
    // Any character aborts a dial in progress.
    session.Port().Write("\r", SerialPort::Clock::now() + config.timeout, -1);
  }
  Fail(outcome.text + " after ATD*99#");
  return outcome;
}

bool Modem::HangUp(const ModemConfig& config) {
  std::lock_guard lock(m_portMutex);
  auto opened = Open(config, true);
  if (!opened) return false;
  const AtReply& reply = opened->Run("ATH");
  const bool ok =
      reply.failure == AtReply::Failure::None && (reply.final.Ok() || reply.final.kind == FinalResult::Kind::NoCarrier);
  if (!ok) Fail(opened->Failure());
  return ok;
}

}  // namespace netconnect::backends
