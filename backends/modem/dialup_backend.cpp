#include "backends/modem/dialup_backend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "backends/modem/modem.h"

namespace netconnect::backends {

namespace {

constexpr int kDialupType = NETCONNECT_DATA::CONNECT_TYPE_DIALUP;

int StateOf(const ModemStatus& status) {
  if (!status.registration) return kDialupIdle;
  if (status.registration->Home()) return kDialupHome;
  if (status.registration->Roaming()) return kDialupRoaming;
  return status.registration->stat == 2 ? kDialupSearching : kDialupIdle;
}

// The record of a state event: the port and the state alone, no profile, signal unknown.
StatusRow EventRow(const std::string& port, int state) { return {"", port, state, kDialupType, -1}; }

void Drain(int fd) {
  std::uint64_t count = 0;
  while (read(fd, &count, sizeof count) > 0) {
  }
}

}  // namespace

DialupBackend::DialupBackend() { m_cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

DialupBackend::~DialupBackend() {
  EndDial();
  if (m_cancelFd >= 0) close(m_cancelFd);
}

std::optional<StatusRow> DialupBackend::CurrentRow() {
  const ModemConfig config = ModemConfig::FromEnvironment();
  const auto status = Modem::Instance().Status(config);
  if (!status) return std::nullopt;
  StatusRow row;
  row.profile = !status->operatorName.empty() ? status->operatorName : status->operatorCode;
  row.device = config.port;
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
    return status && status->Ready();
  } catch (...) {
    return false;
  }
}

bool DialupBackend::Connect(void* /*param*/, NETCONNECT_DATA::_EN_CONNECT_TYPE /*type*/) {
  try {
    std::lock_guard lock(m_dialMutex);
    if (m_dialing || m_cancelFd < 0) return false;
    // A dial thread that ended may still wait to be joined; never this thread itself.
    if (m_dial.joinable()) {
      if (m_dial.get_id() == std::this_thread::get_id()) return false;
      m_dial.join();
    }
    Drain(m_cancelFd);
    m_dialing = true;
    m_dial = std::thread([this] { RunDial(); });
    return true;
  } catch (...) {
    m_dialing = false;
    return false;
  }
}

void DialupBackend::RunDial() {
  const ModemConfig config = ModemConfig::FromEnvironment();
  ReportState(m_sinks, EventRow(config.port, kDialupSearching));
  const DialOutcome outcome = Modem::Instance().Dial(config, m_cancelFd);
  m_connected = outcome.connected;
  m_dialing = false;
  ReportState(m_sinks, EventRow(config.port, outcome.connected ? kDialupConnected : kDialupIdle));
  ReportMessage(m_sinks, outcome.text);
}

void DialupBackend::CancelConnect() {
  if (!m_dialing || m_cancelFd < 0) return;
  const std::uint64_t one = 1;
  (void)!write(m_cancelFd, &one, sizeof one);
}

void DialupBackend::EndDial() {
  CancelConnect();
  std::lock_guard lock(m_dialMutex);
  if (m_dial.joinable() && m_dial.get_id() != std::this_thread::get_id()) m_dial.join();
}

bool DialupBackend::Disconnect(const unsigned short* /*name*/) {
  try {
    EndDial();
    const ModemConfig config = ModemConfig::FromEnvironment();
    const bool hungUp = Modem::Instance().HangUp(config);
    if (hungUp) m_connected = false;
    ReportState(m_sinks, EventRow(config.port, hungUp ? kDialupIdle : kDialupConnected));
    ReportMessage(m_sinks, hungUp ? "hung up" : "hang-up failed: " + Modem::Instance().LastFailure());
    return hungUp;
  } catch (...) {
    return false;
  }
}

}  // namespace netconnect::backends
