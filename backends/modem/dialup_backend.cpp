/*
 * Turns what the shared Modem answers into status records, error codes and sink events. Connect
 * starts a thread for the dial, and a second thread listens for unsolicited lines while sinks are
 * registered; queries and Disconnect run on the caller's thread. The threads share their results
 * through atomics, and an eventfd for each cuts its wait short. One mutex guards the start and
 * join of the dial thread, another those of the idle reader.
 */
#include "backends/modem/dialup_backend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "backends/modem/modem.h"
#include "backends/modem/modem_errors.h"

namespace netconnect::backends {

namespace {

constexpr int kDialupType = NETCONNECT_DATA::CONNECT_TYPE_DIALUP;
// How long the idle reader waits at most before it looks whether it is still wanted.
constexpr auto kIdleStep = std::chrono::milliseconds(250);

int StateOf(const Registration& registration) {
  if (registration.Home()) return kDialupHome;
  if (registration.Roaming()) return kDialupRoaming;
  return registration.stat == 2 ? kDialupSearching : kDialupIdle;
}

int StateOf(const ModemStatus& status) { return status.registration ? StateOf(*status.registration) : kDialupIdle; }

// The record of a state event: the port and the state alone, no profile, signal unknown.
StatusRow EventRow(const std::string& port, int state) { return {"", port, state, kDialupType, -1}; }

void Drain(int fd) {
  // A read takes the whole eventfd counter and resets it; the next one fails, as the descriptor
  // does not block, and ends the loop.
  std::uint64_t count = 0;
  while (read(fd, &count, sizeof count) > 0) {
  }
}

// The descriptor stays readable until drained, so a signal sent just before the other thread
// starts to wait still ends that wait.
void Signal(int fd) {
  const std::uint64_t one = 1;
  if (fd >= 0) (void)!write(fd, &one, sizeof one);
}

}  // namespace

DialupBackend::DialupBackend() {
  // A failed eventfd leaves -1 here; Connect and StartIdle then refuse to start their threads.
  m_cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

DialupBackend::~DialupBackend() {
  StopIdle();
  // A dial the process leaves behind goes on in the modem: the command line's connect
  // returns before the call is up.
  m_leaveDial = true;
  // The flag above is set before this cancels, because Modem::Dial reads it as soon as its command
  // comes back cancelled.
  EndDial();
  for (int fd : {m_cancelFd, m_wakeFd}) {
    if (fd >= 0) close(fd);
  }
}

template <typename T>
bool DialupBackend::Note(const Result<T>& result) {
  m_lastError = result ? kModemNoError : result.Error().code;
  return result.HasValue();
}

std::optional<StatusRow> DialupBackend::CurrentRow() {
  const ModemConfig config = ModemConfig::FromEnvironment();
  const auto status = Modem::Instance().Status(config);
  if (!Note(status)) return std::nullopt;
  StatusRow row;
  row.profile = !status->operatorName.empty() ? status->operatorName : status->operatorCode;
  row.device = config.port;
  // A call outranks the registration: Status then answers from what it last knew, which would
  // still say home or roaming.
  row.state = m_connected ? kDialupConnected : StateOf(*status);
  row.type = kDialupType;
  row.signal = SignalPercent(status->rssi);
  return row;
}

INetConnectStatus* DialupBackend::GetConnectStatus() {
  try {
    const auto row = CurrentRow();
    return row ? new StatusSet({*row}) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

INetConnectDeviceList* DialupBackend::GetDeviceList() {
  try {
    const auto row = CurrentRow();
    if (!row) return nullptr;
    return new DeviceSet({DeviceRow{row->device, "modem", "", row->state, kDialupType}});
  } catch (...) {
    return nullptr;
  }
}

bool DialupBackend::IsReady() {
  try {
    const auto status = Modem::Instance().Status(ModemConfig::FromEnvironment());
    // Note both stores the error code and, the result being a failure, answers false.
    if (!status) return Note(status);
    // Status can succeed on a modem that is not ready, for instance with a locked SIM, so the code
    // comes from the status itself.
    m_lastError = status->NotReadyCode();
    return status->Ready();
  } catch (...) {
    return false;
  }
}

bool DialupBackend::Connect(void* /*param*/, NETCONNECT_DATA::_EN_CONNECT_TYPE /*type*/) {
  try {
    std::lock_guard lock(m_dialMutex);
    if (m_dialing || m_cancelFd < 0) {
      m_lastError = kModemDialPending;
      return false;
    }
    // A dial thread that ended may still wait to be joined; never this thread itself.
    if (m_dial.joinable()) {
      if (m_dial.get_id() == std::this_thread::get_id()) return false;
      // RunDial clears m_dialing before it reports, so this may wait for its last events.
      m_dial.join();
    }
    // A cancel left over from the previous dial would end this one at once. Draining comes before
    // m_dialing is set, since CancelConnect signals only after that and its signal must not be
    // swallowed.
    Drain(m_cancelFd);
    m_dialing = true;
    m_lastError = kModemNoError;
    m_dial = std::thread([this] { RunDial(); });
    return true;
  } catch (...) {
    // If the thread could not be started, a flag left set would make every later Connect answer
    // that a dial is pending.
    m_dialing = false;
    return false;
  }
}

void DialupBackend::RunDial() {
  const ModemConfig config = ModemConfig::FromEnvironment();
  ReportState(m_sinks, EventRow(config.port, kDialupSearching));
  const DialOutcome outcome = Modem::Instance().Dial(config, m_cancelFd, &m_leaveDial);
  // The outcome is stored before the events go out, so a sink that asks for the last error or the
  // state finds the new one.
  m_lastError = outcome.code;
  m_connected = outcome.connected;
  m_dialing = false;
  ReportState(m_sinks, EventRow(config.port, outcome.connected ? kDialupConnected : kDialupIdle));
  ReportMessage(m_sinks, outcome.text);
}

void DialupBackend::CancelConnect() {
  if (m_dialing) Signal(m_cancelFd);
}

void DialupBackend::EndDial() {
  CancelConnect();
  std::lock_guard lock(m_dialMutex);
  // A thread cannot join itself: after a call from a sink on the dial thread, it stays joinable
  // for a later Connect or EndDial to collect.
  if (m_dial.joinable() && m_dial.get_id() != std::this_thread::get_id()) m_dial.join();
}

bool DialupBackend::Disconnect(const unsigned short* /*name*/) {
  try {
    // The dial goes first because Modem::Dial holds the port until it ends, and HangUp would wait
    // for it.
    EndDial();
    const ModemConfig config = ModemConfig::FromEnvironment();
    const auto hangUp = Modem::Instance().HangUp(config);
    const bool hungUp = Note(hangUp);
    if (hungUp) m_connected = false;
    ReportState(m_sinks, EventRow(config.port, hungUp ? kDialupIdle : kDialupConnected));
    ReportMessage(m_sinks, hungUp ? "hung up" : "hang-up failed: " + hangUp.Error().text);
    return hungUp;
  } catch (...) {
    return false;
  }
}

void DialupBackend::RegisterNetConnectEvent(INetConnectEvent* sink) {
  if (m_sinks.Register(sink)) StartIdle();
}

void DialupBackend::UnRegisterNetConnectEvent(INetConnectEvent* sink) {
  if (m_sinks.Unregister(sink) && m_sinks.Size() == 0) StopIdle();
}

void DialupBackend::StartIdle() {
  std::thread old;
  {
    std::lock_guard lock(m_idleMutex);
    // A joinable reader with an older generation was told to stop but has not been joined. If it
    // started as 3 and StopIdle raised the current one to 4, it is not running; setting 3 again
    // below revives it.
    const bool running = m_idle.joinable() && m_idleStarted == m_idleGeneration;
    if (running || m_wakeFd < 0) return;
    // A reader told to stop from its own sink call: it goes on instead.
    if (m_idle.joinable() && m_idle.get_id() == std::this_thread::get_id()) {
      m_idleGeneration = m_idleStarted;
      return;
    }
    old = std::move(m_idle);
  }
  // Joined without the lock, because the old reader may be in a sink call that itself needs
  // m_idleMutex.
  if (old.joinable()) old.join();
  try {
    std::lock_guard lock(m_idleMutex);
    // While the lock was free, another call may have started a reader, or the last sink may have
    // gone.
    if (m_idle.joinable() || m_sinks.Size() == 0) return;
    m_idleStarted = ++m_idleGeneration;
    // This hold keeps the modem's session open between waits; RunIdle gives it back when it ends.
    Modem::Instance().Hold();
    m_idle = std::thread([this, generation = m_idleStarted] { RunIdle(generation); });
  } catch (...) {
    Modem::Instance().Unhold();
  }
}

void DialupBackend::StopIdle() {
  std::thread old;
  {
    std::lock_guard lock(m_idleMutex);
    if (!m_idle.joinable()) return;
    // Raised before the wake-up, so that the woken reader already finds its generation outdated.
    ++m_idleGeneration;
    Signal(m_wakeFd);
    // Called from the reader's own sink call: it ends once that call returns.
    if (m_idle.get_id() == std::this_thread::get_id()) return;
    // Moving the thread out under the lock leaves it to one caller to join.
    old = std::move(m_idle);
  }
  old.join();
}

void DialupBackend::RunIdle(unsigned generation) {
  const ModemConfig config = ModemConfig::FromEnvironment();
  while (m_idleGeneration == generation) {
    const auto lines = Modem::Instance().WaitUnsolicited(config, m_wakeFd, kIdleStep);
    for (const auto& line : lines) {
      // Checked for each line, so that a stop from within a sink call drops the rest of the batch.
      if (m_idleGeneration != generation) break;
      ReportIdle(config.port, line);
    }
    // A wake-up is read once: left unread it would end every later wait at once.
    Drain(m_wakeFd);
  }
  Modem::Instance().Unhold();
}

void DialupBackend::ReportIdle(const std::string& port, const std::string& line) {
  if (const auto reg = RegistrationOf(line); reg && !m_connected) ReportState(m_sinks, EventRow(port, StateOf(*reg)));
  // Without a call, NO CARRIER changes no state and goes out only as a message.
  if (const auto final = FinalResultOf(line); final && final->kind == FinalResult::Kind::NoCarrier && m_connected) {
    m_connected = false;
    ReportState(m_sinks, EventRow(port, kDialupIdle));
  }
  ReportMessage(m_sinks, line);
}

}  // namespace netconnect::backends
