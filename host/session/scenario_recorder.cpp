/*
 * Takes a snapshot of the back-ends, SIM and network at construction, then gathers the back-ends'
 * callbacks into a timeline between Start and Stop. A back-end calls its Listener, which builds an
 * event without holding the lock and passes it to Add; Add stamps, stores and trims it under
 * m_mutex. Readers take the same mutex and get copies, so they can run while reports arrive. A
 * throw while lists or codes are read becomes a fault entry in the snapshot. Listeners hold their
 * back-ends by reference and the destructor still calls them, so the back-ends must outlive the
 * recorder.
 */
#include "host/session/scenario_recorder.h"

#include <netconnect/contracts/siblings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "host/cli/output.h"
#include "host/session/backend_reason.h"

namespace netconnect::host {

namespace {

namespace sim = netconnect::sim;

// A set that never ends its walk must not fill the memory.
constexpr std::size_t kMostRecords = 100'000;

// A text that may be null, as the scenario keeps it.
void ReadText(const unsigned short* text, std::string& out, bool& isNull) {
  // The flag keeps a null text apart from an empty one, which the string alone could not do.
  isNull = text == nullptr;
  out = Utf8OrEmpty(text);
}

std::vector<sim::StatusRecord> StatusRecords(INetConnectStatus& set) {
  std::vector<sim::StatusRecord> records;
  // The size is checked after each advance, so an endless set ends with exactly kMostRecords
  // records and no error.
  for (bool more = set.MoveFirst(); more && records.size() < kMostRecords; more = set.MoveNext()) {
    sim::StatusRecord r;
    // Texts become owned strings before MoveNext, so no record points into the set once the walk
    // moves on or the set is released.
    ReadText(set.GetProfileName(), r.profile, r.nullProfile);
    ReadText(set.GetDeviceName(), r.device, r.nullDevice);
    r.state = set.GetConnectState();
    r.type = set.GetConnectType();
    r.signal = set.GetSignalStrength();
    records.push_back(std::move(r));
  }
  return records;
}

std::vector<sim::DeviceRecord> DeviceRecords(INetConnectDeviceList& set) {
  std::vector<sim::DeviceRecord> records;
  for (bool more = set.MoveFirst(); more && records.size() < kMostRecords; more = set.MoveNext()) {
    sim::DeviceRecord r;
    // Name and type carry no null flag, unlike the MAC, so a null here is recorded as an empty
    // string.
    r.device = Utf8OrEmpty(set.GetDeviceName());
    r.deviceType = Utf8OrEmpty(set.GetDeviceType());
    ReadText(set.GetMac(), r.mac, r.nullMac);
    r.state = set.GetConnectState();
    r.type = set.GetConnectType();
    records.push_back(std::move(r));
  }
  return records;
}

// The records of a set the caller owns, released however the walk ends; nullopt for no set.
template <typename Set, typename Walk>
auto OwnedRecords(Set* set, Walk walk) -> std::optional<decltype(walk(*set))> {
  // No set and an empty set stay different: nullopt here, an empty vector from a walk whose
  // MoveFirst returns false.
  if (set == nullptr) return std::nullopt;
  struct Release {
    Set* set;
    // Destructors are noexcept by default, so an exception leaving this one would end the process;
    // hence the catch inside it.
    ~Release() {
      try {
        set->Release();
      } catch (...) {
        // A set that throws from Release has freed itself first.
      }
    }
  } release{set};
  return walk(*set);
}

void ReadBackend(INetConnectBase& backend, const std::string& role, sim::BackendScenario& out) {
  // Each query has its own try, so one that throws costs only its own answer. The walk fills a
  // local vector, so a throw midway leaves out.status unassigned and only the fault tells of it.
  try {
    out.status = OwnedRecords(backend.GetConnectStatus(), StatusRecords);
  } catch (...) {
    out.faults["GetConnectStatus"] = sim::Fault::Throw;
  }
  try {
    out.devices = OwnedRecords(backend.GetDeviceList(), DeviceRecords);
  } catch (...) {
    out.faults["GetDeviceList"] = sim::Fault::Throw;
  }
  // The service asks only dial-up whether it is ready.
  if (role != "dialup") return;
  try {
    out.ready = backend.IsReady();
  } catch (...) {
    out.faults["IsReady"] = sim::Fault::Throw;
  }
}

template <typename Interface>
Interface* Find(netconnect::platform::PluginContainer& container, const char* classId, int interfaceId) {
  // A throw and an interface that was not found both end as null, which callers record as absent.
  // The downcast is unchecked: interfaceId must be the one that belongs to Interface.
  IBaseInterface* found = nullptr;
  try {
    container.QueryPluginInterface(classId, interfaceId, &found);
  } catch (...) {
    return nullptr;
  }
  return static_cast<Interface*>(found);
}

// The SIM's IMSI, or the fault its answer amounts to; absent without a SIM.
void ReadSim(netconnect::platform::PluginContainer& container, sim::SimScenario& out) {
  auto* card = Find<ISIMService>(container, sibling_ids::kSimClassId, sibling_ids::kSimInterfaceId);
  out.present = card != nullptr;
  if (card == nullptr) return;
  try {
    char imsi[24] = {};
    if (card->GetIMSI(imsi)) {
      // The length is bounded by the buffer, so an answer that fills it without a terminator is
      // cut at 23 characters instead of being read past its end.
      out.imsi.assign(imsi, strnlen(imsi, sizeof imsi - 1));
    } else {
      out.faults["GetIMSI"] = sim::Fault::Fail;
    }
  } catch (...) {
    out.faults["GetIMSI"] = sim::Fault::Throw;
  }
}

void ReadNetwork(netconnect::platform::PluginContainer& container, sim::NetInfoScenario& out) {
  auto* info = Find<INetworkInfo>(container, sibling_ids::kNetworkInfoClassId, sibling_ids::kNetworkInfoInterfaceId);
  out.present = info != nullptr;
  if (info == nullptr) return;
  try {
    NETWORK_INFO_RECORD record{};
    record.byFlag = 1;
    int first = 0;
    int second = 0;
    if (info->GetRegisteredNetwork(&first, &record, &second)) {
      out.networkCode.assign(record.szNetworkCode, strnlen(record.szNetworkCode, sizeof record.szNetworkCode - 1));
    } else {
      out.faults["GetRegisteredNetwork"] = sim::Fault::Fail;
    }
  } catch (...) {
    out.faults["GetRegisteredNetwork"] = sim::Fault::Throw;
  }
}

sim::BackendScenario& BackendOf(sim::Scenario& scenario, const std::string& role) {
  // Every role other than "dialup" and "wlan" lands in ndis, so a new role needs a branch here or
  // it would overwrite that section.
  return role == "dialup" ? scenario.dialup : role == "wlan" ? scenario.wlan : scenario.ndis;
}

}  // namespace

// Hears one back-end and hands each report on as a timeline event of its role.
class ScenarioRecorder::Listener final : public INetConnectEvent {
 public:
  Listener(ScenarioRecorder& recorder, INetConnectBase& backend, std::string role)
      : m_recorder(recorder), m_backend(backend), m_role(std::move(role)) {}

  bool Register() {
    try {
      m_backend.RegisterNetConnectEvent(this);
      // Set only after the call returns, so a registration that threw is never undone by
      // Unregister.
      m_registered = true;
    } catch (...) {
    }
    return m_registered;
  }
  void Unregister() {
    // The exchange makes a second call do nothing, which lets the destructor run Stop after an
    // explicit Stop. The flag is not guarded by a lock, so Start and Stop must not overlap.
    if (!std::exchange(m_registered, false)) return;
    try {
      m_backend.UnRegisterNetConnectEvent(this);
    } catch (...) {
    }
  }

  void OnConnectState(INetConnectStatus* status) override {
    // A null status still yields a State event, with an empty record list.
    sim::TimelineEvent event = Event(sim::TimelineEvent::Kind::State);
    try {
      // The set stays the back-end's: walked, never released.
      if (status != nullptr) event.records = StatusRecords(*status);
    } catch (...) {
      // What was read before the throw is what a replay can report.
    }
    m_recorder.Add(std::move(event));
  }
  void OnConnectMessage(const unsigned short* text) override {
    sim::TimelineEvent event = Event(sim::TimelineEvent::Kind::Message);
    try {
      ReadText(text, event.message, event.nullMessage);
    } catch (...) {
      // A message whose text cannot be converted is dropped whole, while a state report is still
      // added when reading its records throws.
      return;
    }
    m_recorder.Add(std::move(event));
  }

 private:
  sim::TimelineEvent Event(sim::TimelineEvent::Kind kind) const {
    sim::TimelineEvent event;
    event.backend = m_role;
    event.kind = kind;
    return event;
  }

  ScenarioRecorder& m_recorder;
  INetConnectBase& m_backend;
  const std::string m_role;
  bool m_registered = false;
};

ScenarioRecorder::ScenarioRecorder(netconnect::platform::PluginContainer& container, const BackendDirectory& backends) {
  m_scenario.description = "Recorded by netconnect-host record.";
  for (const char* role : {"dialup", "wlan", "ndis"}) {
    sim::BackendScenario& out = BackendOf(m_scenario, role);
    INetConnectBase* backend = ConnectionBackend(container, role);
    out.present = backend != nullptr;
    // An absent back-end gets no listener, so it keeps its default lists and cannot add to the
    // timeline.
    if (backend == nullptr) continue;
    ReadBackend(*backend, role, out);
    if (const BackendDescriptor* descriptor = backends.ForRole(role)) out.stateNames = descriptor->states;
    m_listeners.push_back(std::make_unique<Listener>(*this, *backend, role));
  }
  m_scenario.deviceMgr.present = Find<IBaseInterface>(container, sibling_ids::kDeviceMgrClassId,
                                                      sibling_ids::kDeviceMgrNotifyInterfaceId) != nullptr;
  ReadSim(container, m_scenario.sim);
  ReadNetwork(container, m_scenario.netinfo);
}

ScenarioRecorder::~ScenarioRecorder() { Stop(); }

void ScenarioRecorder::Start(std::size_t limit) {
  {
    // The lock covers only the start time and limit and is released before registering: a back-end
    // that reports from inside the registration call reaches Add, which would deadlock on this
    // non-recursive mutex. Both values are set first because such an early report already uses
    // them.
    std::lock_guard lock(m_mutex);
    m_start = std::chrono::steady_clock::now();
    m_limit = limit;
  }
  for (auto& listener : m_listeners) listener->Register();
}

void ScenarioRecorder::Stop() {
  // Each unregistration waits for reports to that listener still running on other threads.
  for (auto& listener : m_listeners) listener->Unregister();
}

void ScenarioRecorder::Add(sim::TimelineEvent event) {
  std::lock_guard lock(m_mutex);
  if (m_limit != 0 && m_events.size() >= m_limit) return;
  // The clock is read under the lock, so offsets never decrease along m_events even when several
  // back-ends report at once. The searches here and in Last depend on that order.
  const auto offset =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
  event.atMs = static_cast<int>(std::clamp<long long>(offset, 0, INT_MAX));
  m_events.push_back(std::move(event));
  // Dropped in batches, so each event is moved a bounded number of times.
  auto& timeline = m_events;
  // With m_keepMost at 100 the vector grows to 199 events, and the 200th cuts it to the newest
  // 100.
  if (m_keepMost != 0 && timeline.size() >= 2 * m_keepMost) {
    timeline.erase(timeline.begin(), timeline.end() - static_cast<std::ptrdiff_t>(m_keepMost));
  }
  // front() is valid because the event just pushed survives the count trim. With a span of 60000
  // and an offset of 130000, a front older than 10000 triggers the cut, and the first event at
  // 70000 or later becomes the new front.
  if (m_keepSpan.count() > 0 && *timeline.front().atMs < offset - 2 * m_keepSpan.count()) {
    const auto first = std::find_if(timeline.begin(), timeline.end(), [&](const sim::TimelineEvent& e) {
      return *e.atMs >= offset - m_keepSpan.count();
    });
    timeline.erase(timeline.begin(), first);
  }
  // Wakes every waiter, as each may be waiting for a different count.
  m_added.notify_all();
}

std::size_t ScenarioRecorder::Events() const {
  std::lock_guard lock(m_mutex);
  return m_events.size();
}

bool ScenarioRecorder::WaitForEvents(std::size_t count, std::chrono::milliseconds wait) const {
  std::unique_lock lock(m_mutex);
  // The count is tested before sleeping and after each wake, so a count already reached returns at
  // once. It is the number of events held now, which trimming can lower again.
  return m_added.wait_for(lock, wait, [&] { return m_events.size() >= count; });
}

sim::Scenario ScenarioRecorder::Scenario() const {
  std::lock_guard lock(m_mutex);
  // m_scenario is not changed after construction, so the lists in each recording date from then,
  // however late it is taken.
  sim::Scenario recording = m_scenario;
  recording.timeline = m_events;
  return recording;
}

void ScenarioRecorder::KeepOnly(std::chrono::milliseconds span, std::size_t most) {
  std::lock_guard lock(m_mutex);
  // Nothing is dropped here; the new bounds take effect at the next Add. A zero switches off its
  // own bound only.
  m_keepSpan = span;
  m_keepMost = most;
}

sim::Scenario ScenarioRecorder::Last(std::chrono::milliseconds span) const {
  std::lock_guard lock(m_mutex);
  const long long now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
  // With now at 90000 and a span of 60000, from is 30000 and an event at 45000 comes out at 15000.
  // Early in a run, say now at 20000, from is held at 0 and offsets stay as they are.
  const long long from = std::max<long long>(0, now - span.count());
  sim::Scenario recording = m_scenario;
  // Events are in time order: the span is a tail, copied alone (the lock holds up reports).
  const auto first =
      std::find_if(m_events.begin(), m_events.end(), [&](const sim::TimelineEvent& e) { return *e.atMs >= from; });
  for (auto it = first; it != m_events.end(); ++it) {
    sim::TimelineEvent event = *it;
    event.atMs = static_cast<int>(*event.atMs - from);
    recording.timeline.push_back(event);
  }
  return recording;
}

}  // namespace netconnect::host
