#include "backends/modem/modem.h"

#include <poll.h>

#include <cstdlib>
#include <memory>

#include "backends/modem/at_fields.h"
#include "backends/modem/modem_errors.h"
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

Failed<Failure> Fail(int code, std::string text) { return netconnect::Fail(Failure{code, std::move(text)}); }

// The number of a verbose "+CME ERROR: SIM not inserted".
int CmeNumberOf(const FinalResult& final) {
  if (final.code >= 0) return final.code;
  const auto colon = final.text.find(':');
  const std::string_view text =
      colon == std::string::npos ? std::string_view() : TrimAt(std::string_view(final.text).substr(colon + 1));
  for (int n = 0; n < 200; ++n) {
    const char* known = CmeErrorText(n);
    if (known != nullptr && text.size() == std::string_view(known).size() && StartsWithNoCase(text, known)) return n;
  }
  return -1;
}

int CodeOf(const AtReply& reply) {
  switch (reply.failure) {
    case AtReply::Failure::None:
      break;
    case AtReply::Failure::Timeout:
      return kModemTimeout;
    case AtReply::Failure::Garbage:
      return kModemGarbage;
    case AtReply::Failure::Cancelled:
      return kModemCancelled;
    case AtReply::Failure::HangUp:
    case AtReply::Failure::Io:
      return kModemHangUp;
  }
  using Kind = FinalResult::Kind;
  switch (reply.final.kind) {
    case Kind::Ok:
    case Kind::Connect:
      return kModemNoError;
    case Kind::CmeError: {
      const int n = CmeNumberOf(reply.final);
      return n == 10 ? kModemNoSim : ModemCmeError(n);
    }
    case Kind::NoCarrier:
    case Kind::Busy:
    case Kind::NoAnswer:
    case Kind::NoDialtone:
      return kModemCallFailed;
    default:
      return kModemErrorAnswer;
  }
}

bool IsNoCarrier(const std::string& line) {
  const auto final = FinalResultOf(line);
  return final && final->kind == FinalResult::Kind::NoCarrier;
}

}  // namespace

int ModemStatus::NotReadyCode() const {
  if (!answers) return kModemTimeout;
  if (pin.empty()) return pinFailure != 0 ? pinFailure : kModemNoSim;
  if (pin != "READY") return kModemSimNotReady;
  if (!registration || !registration->Registered()) return kModemNotRegistered;
  return kModemNoError;
}

// One open port with its channel. An operation ends at its first failing command: a
// reply that is no final result code (timeout, hang-up, garbage) leaves nothing after it
// to trust within that operation; the channel resynchronises before the next one. A
// hang-up or port error kills the session for good.
class Session {
 public:
  Session(std::unique_ptr<SerialPort> port, ModemConfig config)
      : m_port(std::move(port)), m_channel(*m_port), m_config(std::move(config)) {}
  ~Session() {
    // A call up when the process goes outlives it.
    if (m_keepLine) m_port->KeepLineOnClose();
  }
  void Begin(const ModemConfig& config) {
    m_config = config;
    m_failed = false;
  }
  const AtReply& Run(const std::string& command, AnswerForm form = AnswerForm::Prefixed,
                     std::optional<std::chrono::milliseconds> timeout = {}, int cancelFd = -1) {
    if (m_failed) return m_last;
    m_last = m_channel.Command(command, timeout.value_or(m_config.timeout), form, cancelFd);
    if (m_last.failure != AtReply::Failure::None) {
      m_failed = true;
      m_dead = m_last.failure == AtReply::Failure::HangUp || m_last.failure == AtReply::Failure::Io;
      m_failure = {CodeOf(m_last), m_last.Describe() + " after " + command + " on " + m_port->Path()};
    } else if (!m_last.final.Ok()) {
      m_failure = {CodeOf(m_last), m_last.final.text + " after " + command};
    }
    return m_last;
  }
  // Why the operation failed: what the last command said.
  netconnect::Failed<Failure> FailOperation() const { return netconnect::Fail(m_failure); }
  bool Failed() const { return m_failed; }
  bool Dead() const { return m_dead; }
  void SetDead() { m_dead = true; }
  const AtReply& Last() const { return m_last; }
  SerialPort& Port() { return *m_port; }
  AtChannel& Channel() { return m_channel; }
  bool unsolicitedEnabled = false;
  void KeepLine() { m_keepLine = true; }

 private:
  std::unique_ptr<SerialPort> m_port;
  AtChannel m_channel;
  ModemConfig m_config;
  AtReply m_last;
  bool m_failed = false, m_dead = false, m_keepLine = false;
  Failure m_failure;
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

bool Modem::CallUp() const { return m_callUp; }

Result<std::shared_ptr<Session>> Modem::Acquire(const ModemConfig& config) {
  if (m_session && !m_callUp && (m_session->Dead() || m_session->Port().Path() != config.port)) m_session.reset();
  if (!m_session) {
    if (config.port.empty()) return Fail(kModemNoPort, ModemErrorText(kModemNoPort));
    auto port = SerialPort::Open(config.port);
    if (!port) return netconnect::Fail(port.Error());
    auto session = std::make_shared<Session>(std::move(*port), config);
    // A modem left in quiet or numeric mode, or echoing, by its last user answers this
    // line all the same; one that refuses a part of it gets each part on its own. A late
    // code of that user may cost the first try.
    const std::string init = "ATE0V1Q0+CMEE=1";
    if (session->Run(init).failure == AtReply::Failure::Timeout) {
      session->Begin(config);
      session->Run(init);
    }
    if (session->Failed()) return session->FailOperation();
    if (!session->Last().Ok()) {
      for (const char* part : {"ATE0", "ATV1", "ATQ0", "AT+CMEE=1"}) session->Run(part);
      if (session->Failed()) return session->FailOperation();
    }
    m_session = std::move(session);
  }
  m_session->Begin(config);
  if (m_holds > 0 && !m_session->unsolicitedEnabled && !m_callUp) {
    // Registration changes with location; a modem without LTE refuses the second.
    for (const char* command : {"AT+CREG=2", "AT+CEREG=2"}) m_session->Run(command);
    m_session->unsolicitedEnabled = !m_session->Failed();
    m_session->Begin(config);
  }
  return m_session;
}

void Modem::Finish() {
  if (m_session && (m_session->Dead() || (m_holds == 0 && !m_callUp))) {
    if (m_session->Dead()) m_callUp = false;
    m_session.reset();
  }
}

Result<std::string> Modem::Imsi(const ModemConfig& config) {
  std::lock_guard lock(m_portMutex);
  if (m_callUp) {
    if (!m_imsi) return Fail(kModemCallUp, ModemErrorText(kModemCallUp));
    return *m_imsi;
  }
  auto acquired = Acquire(config);
  if (!acquired) return netconnect::Fail(acquired.Error());
  Session& session = **acquired;
  const AtReply& reply = session.Run("AT+CIMI", AnswerForm::Bare);
  const auto imsi = reply.Ok() ? ImsiOf(reply.lines) : std::nullopt;
  if (imsi) m_imsi = imsi;
  Finish();
  if (!reply.Ok()) return session.FailOperation();
  if (!imsi) return Fail(kModemNoValue, "AT+CIMI answered no IMSI");
  return *imsi;
}

Result<std::string> Modem::OperatorCode(const ModemConfig& config) {
  std::lock_guard lock(m_portMutex);
  if (m_callUp) {
    if (m_known.operatorCode.empty()) return Fail(kModemCallUp, ModemErrorText(kModemCallUp));
    return m_known.operatorCode;
  }
  auto acquired = Acquire(config);
  if (!acquired) return netconnect::Fail(acquired.Error());
  Session& session = **acquired;
  const bool answered = session.Run("AT+COPS=3,2").Ok() && session.Run("AT+COPS?").Ok();
  std::optional<std::string> code;
  if (answered) {
    const auto line = LineWith(session.Last().lines, "+COPS:");
    const auto answer = line ? OperatorOf(*line) : std::nullopt;
    code = answer ? OperatorCodeOf(*answer) : std::nullopt;
  }
  Finish();
  if (!answered) return session.FailOperation();
  if (!code) return Fail(kModemNoValue, "AT+COPS? answered no numeric operator");
  return *code;
}

Result<ModemStatus> Modem::Status(const ModemConfig& config) {
  std::lock_guard lock(m_portMutex);
  if (m_callUp) return m_known;
  auto acquired = Acquire(config);
  if (!acquired) return netconnect::Fail(acquired.Error());
  Session& session = **acquired;
  ModemStatus status;
  status.answers = true;
  if (const AtReply& r = session.Run("AT+CPIN?"); r.Ok()) {
    if (const auto line = LineWith(r.lines, "+CPIN:")) status.pin = PinStateOf(*line).value_or("");
  } else if (!session.Failed()) {
    status.pinFailure = CodeOf(r);
  }
  // The circuit-switched and the LTE registration; a modem without LTE answers ERROR.
  for (const char* command : {"AT+CREG?", "AT+CEREG?"}) {
    const AtReply& r = session.Run(command);
    if (!r.Ok()) continue;
    const auto reg = SolicitedRegistrationOf(r.lines);
    if (reg && (!status.registration || (reg->Registered() && !status.registration->Registered()))) {
      status.registration = reg;
    }
  }
  for (const auto& [format, target] : {std::pair{"0", &status.operatorName}, std::pair{"2", &status.operatorCode}}) {
    if (!session.Run(std::string("AT+COPS=3,") + format).Ok()) continue;
    const AtReply& r = session.Run("AT+COPS?");
    const auto line = r.Ok() ? LineWith(r.lines, "+COPS:") : std::nullopt;
    if (const auto answer = line ? OperatorOf(*line) : std::nullopt; answer && answer->format) *target = answer->oper;
  }
  if (const AtReply& r = session.Run("AT+CSQ"); r.Ok()) {
    if (const auto line = LineWith(r.lines, "+CSQ:")) {
      if (const auto signal = SignalOf(*line)) status.rssi = signal->rssi;
    }
  }
  Finish();
  if (session.Failed()) return session.FailOperation();
  m_known = status;
  return status;
}

DialOutcome Modem::Dial(const ModemConfig& config, int cancelFd, const std::atomic<bool>* leaveRunning) {
  std::lock_guard lock(m_portMutex);
  if (m_callUp) return {false, ModemErrorText(kModemCallUp), kModemCallUp};
  auto acquired = Acquire(config);
  // The sinks are told why: a port that does not open, or a modem that never answers.
  if (!acquired) return {false, acquired.Error().text, acquired.Error().code};
  Session& session = **acquired;
  const AtReply& reply = session.Run("ATD*99#", AnswerForm::Prefixed, config.dialTimeout, cancelFd);
  DialOutcome outcome{false, reply.Describe(), kModemNoError};
  if (reply.failure == AtReply::Failure::None && reply.final.kind == FinalResult::Kind::Connect) {
    outcome.connected = true;
    m_callUp = true;
    session.KeepLine();
    // What the modem said before CONNECT is old news; what follows is the call's data.
    session.Channel().TakeUnsolicited();
    return outcome;
  }
  if (reply.failure == AtReply::Failure::Cancelled && leaveRunning != nullptr && *leaveRunning) {
    // The modem goes on dialling; the port closes with DTR up, so that nothing ends it.
    session.KeepLine();
    session.SetDead();
  } else if (reply.failure == AtReply::Failure::Cancelled || reply.failure == AtReply::Failure::Timeout) {
    // Any character aborts a dial in progress.
    session.Port().Write("\r", SerialPort::Clock::now() + config.timeout, -1);
  }
  outcome.code = CodeOf(reply);
  Finish();
  return outcome;
}

Result<void> Modem::HangUp(const ModemConfig& config) {
  std::lock_guard lock(m_portMutex);
  // A session kept for the call drops DTR on its own port: no second open toggles it.
  const bool wasUp = m_callUp && m_session;
  m_callUp = false;
  auto acquired = wasUp ? Result<std::shared_ptr<Session>>(m_session) : Acquire(config);
  if (!acquired) return netconnect::Fail(acquired.Error());
  Session& session = **acquired;
  session.Begin(config);
  session.Port().PulseDtr();
  session.Channel().TakeUnsolicited();
  const AtReply& reply = session.Run("ATH");
  const bool ok =
      reply.failure == AtReply::Failure::None && (reply.final.Ok() || reply.final.kind == FinalResult::Kind::NoCarrier);
  Finish();
  if (!ok) return session.FailOperation();
  return {};
}

void Modem::Hold() { ++m_holds; }

void Modem::Unhold() {
  --m_holds;
  // An operation that holds the port (a dial, for up to its timeout) closes the session
  // itself when it ends; nobody waits for it here.
  std::unique_lock lock(m_portMutex, std::try_to_lock);
  if (lock.owns_lock()) Finish();
}

bool Modem::LockPort(std::unique_lock<std::mutex>& lock, int wakeFd) {
  // A dial holds the port for up to its timeout; whoever waits here can still be woken.
  while (!lock.try_lock()) {
    pollfd fd{wakeFd, POLLIN, 0};
    if (poll(&fd, wakeFd >= 0 ? 1 : 0, 20) > 0) return false;
  }
  return true;
}

std::vector<std::string> Modem::Learn(std::vector<std::string> lines) {
  if (m_callUp) {
    // The data of the call is no code; a NO CARRIER in it is the call's end.
    std::erase_if(lines, [](const std::string& line) { return !IsNoCarrier(line); });
    if (!lines.empty()) m_callUp = false;
    return lines;
  }
  for (const auto& line : lines) {
    if (const auto reg = RegistrationOf(line); reg && !reg->solicited) m_known.registration = reg;
    if (const auto signal = SignalOf(line)) m_known.rssi = signal->rssi;
  }
  return lines;
}

std::vector<std::string> Modem::WaitUnsolicited(const ModemConfig& config, int wakeFd, std::chrono::milliseconds most) {
  const auto deadline = SerialPort::Clock::now() + most;
  std::shared_ptr<Session> session;
  {
    std::unique_lock lock(m_portMutex, std::defer_lock);
    if (!LockPort(lock, wakeFd)) return {};
    if (m_session) {
      session = m_session;
    } else if (auto acquired = Acquire(config)) {
      session = std::move(*acquired);
    }
    if (session) {
      auto lines = Learn(session->Channel().TakeUnsolicited());
      if (!lines.empty()) return lines;
    }
  }
  if (!session) {
    // No modem to listen to now: try again after a while.
    pollfd fd{wakeFd, POLLIN, 0};
    poll(&fd, wakeFd >= 0 ? 1 : 0, static_cast<int>(most.count()));
    return {};
  }
  const PortResult waited = session->Port().WaitReadable(deadline, wakeFd);
  if (waited == PortResult::Cancelled || waited == PortResult::Timeout) return {};
  std::unique_lock lock(m_portMutex, std::defer_lock);
  if (!LockPort(lock, wakeFd) || m_session != session) return {};
  const PortResult read = session->Channel().ReadIdle(SerialPort::Clock::now(), -1);
  auto lines = Learn(session->Channel().TakeUnsolicited());
  if (read == PortResult::HangUp || read == PortResult::Failed) {
    session->SetDead();
    Finish();
  }
  return lines;
}

}  // namespace netconnect::backends
