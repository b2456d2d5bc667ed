#include "backends/ndis/ndis_backend.h"

#include <linux/if.h>
#include <netconnect/delivery/delivery_depth.h>
#include <netconnect/utf16_string.h>

#include <chrono>
#include <exception>
#include <string>
#include <utility>

namespace netconnect::backends {

namespace {

constexpr int kNdisType = NETCONNECT_DATA::CONNECT_TYPE_NDIS;

// A link's status record, in a listing and in an event alike: the link is both profile and device.
StatusRow StatusRowOf(const LinkInfo& link) { return {link.name, link.name, link.state, kNdisType, 0}; }

// How long a listing waits for the monitor to apply what is queued before dumping itself.
constexpr auto kCatchUpLimit = std::chrono::milliseconds(500);

constexpr const char* kEventsRefused = "link events unavailable: netlink refused the subscription; retrying";
constexpr const char* kEventsResumed = "link events available again";
constexpr const char* kMonitorFailed = "link events unavailable: the link monitor did not start (";

std::shared_ptr<LinkMonitor> StartLinkMonitor(LinkMonitor::Handler handler, LinkMonitor::StatusHandler status) {
  return std::make_shared<LinkMonitor>(std::move(handler), std::move(status));
}

// Why a start threw, for the message that tells it.
std::string ReasonOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

NdisBackend::NdisBackend() : NdisBackend(StartLinkMonitor) {}

NdisBackend::NdisBackend(MonitorStart start) : m_startMonitor(std::move(start)) {}

NdisBackend::~NdisBackend() {
  std::shared_ptr<LinkMonitor> monitor;
  std::vector<std::shared_ptr<LinkMonitor>> retired;
  {
    std::lock_guard lock(m_monitorMutex);
    monitor = std::move(m_monitor);
    retired = std::move(m_retired);
  }
}

bool NdisBackend::SetUp(const unsigned short* name, AdminState state) {
  if (name == nullptr) {
    m_lastError = kNdisBadParameter;
    return false;
  }
  // An interface name is at most IFNAMSIZ - 1 units; read no further than one past it.
  std::size_t n = 0;
  while (n < IFNAMSIZ && name[n] != 0) ++n;
  if (n == 0 || n == IFNAMSIZ) {
    m_lastError = n == 0 ? kNdisBadParameter : kNdisNoSuchLink;
    return false;
  }
  const std::string link = netconnect::ToUtf8(netconnect::Utf16View(name, n));
  if (m_manager.Request(link, state)) {
    m_lastError = kNdisOk;
    return true;
  }
  const int error = SetAdminState(link, state);
  m_lastError = error;
  return error == kNdisOk;
}

std::optional<std::vector<LinkInfo>> NdisBackend::Links() {
  // A monitor that could not start is tried again by the next call that would use it.
  Reconcile();
  std::shared_ptr<LinkMonitor> monitor;
  {
    std::lock_guard lock(m_monitorMutex);
    // A sink asking from inside its call never waits (the monitor may be delivering to a
    // sink that waits for this very call, or be this thread): it dumps instead.
    if (m_monitor && !m_monitor->OnMonitorThread() && !netconnect::platform::ThisThreadIsDelivering()) {
      monitor = m_monitor;
    }
  }
  if (monitor) {
    if (auto held = monitor->CurrentLinks(kCatchUpLimit)) return held;
  }
  return DumpLinks();
}

// Runs `answer` over the links other than loopback; a failed dump or an exception gives
// `failure` with the netlink code left for GetLastError.
template <typename Answer, typename Result>
Result NdisBackend::OverLinks(Answer answer, Result failure) {
  try {
    auto links = Links();
    m_lastError = links ? kNdisOk : kNdisNetlinkFailed;
    if (!links) return failure;
    std::erase_if(*links, [](const LinkInfo& link) { return link.loopback; });
    return answer(*links);
  } catch (...) {
    m_lastError = kNdisNetlinkFailed;
    return failure;
  }
}

bool NdisBackend::Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE /*type*/) {
  try {
    return SetUp(static_cast<const unsigned short*>(param), AdminState::Up);
  } catch (...) {
    m_lastError = kNdisNetlinkFailed;
    return false;
  }
}

bool NdisBackend::Disconnect(const unsigned short* name) {
  try {
    return SetUp(name, AdminState::Down);
  } catch (...) {
    m_lastError = kNdisNetlinkFailed;
    return false;
  }
}

INetConnectStatus* NdisBackend::GetConnectStatus() {
  return OverLinks(
      [](const std::vector<LinkInfo>& links) -> INetConnectStatus* {
        std::vector<StatusRow> rows;
        rows.reserve(links.size());
        for (const auto& link : links) rows.push_back(StatusRowOf(link));
        return new StatusSet(rows);
      },
      static_cast<INetConnectStatus*>(nullptr));
}

INetConnectDeviceList* NdisBackend::GetDeviceList() {
  return OverLinks(
      [](const std::vector<LinkInfo>& links) -> INetConnectDeviceList* {
        std::vector<DeviceRow> rows;
        rows.reserve(links.size());
        for (const auto& link : links) rows.push_back({link.name, link.deviceType, link.mac, link.state, kNdisType});
        return new DeviceSet(rows);
      },
      static_cast<INetConnectDeviceList*>(nullptr));
}

bool NdisBackend::IsReady() {
  return OverLinks([](const std::vector<LinkInfo>& links) { return !links.empty(); }, false);
}

void NdisBackend::RegisterNetConnectEvent(INetConnectEvent* sink) {
  try {
    if (m_sinks.Register(sink)) Reconcile();
  } catch (...) {
    m_lastError = kNdisNetlinkFailed;
  }
}

void NdisBackend::UnRegisterNetConnectEvent(INetConnectEvent* sink) {
  try {
    if (m_sinks.Unregister(sink)) Reconcile();
  } catch (...) {
    // The sink is gone either way; a monitor that could not be stopped or joined is told.
    m_lastError = kNdisNetlinkFailed;
  }
}

void NdisBackend::Reconcile() {
  std::vector<std::shared_ptr<LinkMonitor>> finished;
  std::shared_ptr<LinkMonitor> started;
  std::exception_ptr startError;
  bool restarted = false;
  {
    std::lock_guard lock(m_monitorMutex);
    const bool wanted = m_sinks.Size() > 0;
    // A failed start matters only to sinks; with none left the next start is a first one.
    if (!wanted) m_startFailed = false;
    if (!wanted && m_monitor) {
      m_monitor->RequestStop();
      if (m_monitor->OnMonitorThread()) {
        m_retired.push_back(std::move(m_monitor));
      } else {
        finished.push_back(std::move(m_monitor));
      }
    } else if (wanted && !m_monitor) {
      try {
        m_monitor = m_startMonitor([this](const LinkEvent& e) { OnLinkEvent(e); },
                                   [this](Subscription subscription) { OnSubscription(subscription); });
        started = m_monitor;
        restarted = std::exchange(m_startFailed, false);
      } catch (...) {
        // Told once until a start holds; the next call to the back-end tries again.
        m_lastError = kNdisNetlinkFailed;
        if (!std::exchange(m_startFailed, true)) startError = std::current_exception();
      }
    }
    for (auto it = m_retired.begin(); it != m_retired.end();) {
      if ((*it)->OnMonitorThread()) {
        ++it;
      } else {
        finished.push_back(std::move(*it));
        it = m_retired.erase(it);
      }
    }
  }
  // Joined outside the lock: a stopping thread may still be inside a sink that registers.
  finished.clear();
  // Told with no lock held: a sink may call back into the back-end.
  if (startError) ReportMessage(m_sinks, kMonitorFailed + ReasonOf(startError) + "); retrying");
  if (restarted) ReportMessage(m_sinks, kEventsResumed);
  // A change made right after registration returns must be seen.
  if (started) started->WaitUntilSubscribed();
}

void NdisBackend::OnSubscription(Subscription subscription) {
  if (subscription == Subscription::Refused) m_lastError = kNdisNetlinkFailed;
  try {
    ReportMessage(m_sinks, subscription == Subscription::Holds ? kEventsResumed : kEventsRefused);
  } catch (...) {
    m_lastError = kNdisEventLost;
  }
}

void NdisBackend::OnLinkEvent(const LinkEvent& event) {
  if (event.link.loopback) return;
  try {
    const StatusRow row = StatusRowOf(event.link);
    const std::string index = " (index " + std::to_string(event.link.index) + ")";
    if (event.kind == LinkEvent::Kind::Added) ReportMessage(m_sinks, event.link.name + " added" + index);
    ReportState(m_sinks, row);
    if (event.kind == LinkEvent::Kind::Removed) ReportMessage(m_sinks, event.link.name + " removed" + index);
  } catch (...) {
    // Thrown on the monitor's thread, where nothing else would catch it.
    m_lastError = kNdisEventLost;
  }
}

}  // namespace netconnect::backends
