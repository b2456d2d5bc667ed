/*
 * Mirrors ModemManager's modems and turns differences between two views into sink events. Callers'
 * threads read through View and queue calls through Simple, while the bus thread runs OnChange: a
 * sync opens a new generation, FetchExtras asks for the SIM and bearer objects, OnExtra stores
 * them and TellChanges compares the result with what was last told. m_clientMutex guards the
 * client's creation and m_extraMutex the fetched objects; the generation, the request set and the
 * reported view belong to the bus thread and have no lock.
 */
#include "backends/modem_mm/mm_modem.h"

#include <algorithm>
#include <thread>

#include "backends/modem_mm/mm_facts.h"

namespace netconnect::backends {

namespace {

constexpr auto kFirstLook = std::chrono::seconds(3);
constexpr auto kWritten = std::chrono::seconds(5);
// ModemManager answers Simple.Connect only once the network has registered the modem and
// set up the bearer, which takes well over the usual call's bound on a slow network.
constexpr auto kSimpleAnswer = std::chrono::minutes(2);
// How long a first answer waits for the SIM object, fetched after the modems.
constexpr auto kSimLook = std::chrono::seconds(1);

// Meant for a presence other than Present: whatever is not an outright refusal counts as no
// manager.
int ErrorOfPresence(dbus::Presence presence) {
  return presence == dbus::Presence::Refused ? kMmNotAuthorised : kMmNoManager;
}

}  // namespace

// The client is moved out so that the join runs without m_clientMutex. m_bus is cleared only after
// the join, because Bus() spins while it is null and a last callback may still call it.
MmModem::~MmModem() {
  std::unique_ptr<dbus::BusClient> client;
  {
    std::lock_guard lock(m_clientMutex);
    client = std::move(m_client);
  }
  // Joined here, before the sinks and the views it uses go.
  client.reset();
  m_bus = nullptr;
}

// The bus thread's callbacks come here and not to Client(), which waits for the first look that
// this same thread has to deliver.
dbus::BusClient& MmModem::Bus() {
  dbus::BusClient* bus = m_bus.load();
  while (bus == nullptr) {
    std::this_thread::yield();
    bus = m_bus.load();
  }
  return *bus;
}

dbus::BusClient& MmModem::Client() {
  dbus::BusClient* client = nullptr;
  {
    std::lock_guard lock(m_clientMutex);
    if (!m_client) {
      m_client = std::make_unique<dbus::BusClient>(
          dbus::Watch{mm::kService, mm::kManagerPath, {}},
          [this](const dbus::Change& c, const dbus::ObjectCache& cache) { OnChange(c, cache); });
      m_bus = m_client.get();
    }
    client = m_client.get();
  }
  // Waits with the mutex released, so a second caller does not queue behind the first one's wait.
  client->WaitUntilSettled(kFirstLook);
  return *client;
}

Result<MmView, int> MmModem::View() {
  dbus::BusClient& client = Client();
  const dbus::Presence presence = client.CurrentPresence();
  if (presence != dbus::Presence::Present) return Fail(ErrorOfPresence(presence));
  MmView view = Current(client.Cache());
  // The IMSI lives in the SIM object, which arrives by a separate GetAll. If that takes longer
  // than kSimLook, the view is returned without it.
  if (view.simPath != "/" && view.imsi.empty()) {
    std::unique_lock lock(m_extraMutex);
    const std::string sim = view.simPath;
    // Waits for the object, not for an IMSI in it, so a SIM that was read but gave no IMSI causes
    // no delay.
    if (m_extraArrived.wait_for(lock, kSimLook, [&] { return m_extra.count(sim) != 0; })) {
      // Current locks m_extraMutex itself, and the mutex is not recursive.
      lock.unlock();
      view = Current(client.Cache());
    }
  }
  return view;
}

MmView MmModem::Current(const dbus::ObjectCache& cache) {
  dbus::Objects extra;
  {
    // Copied, so that m_extraMutex is not held while the cache is read.
    std::lock_guard lock(m_extraMutex);
    extra = m_extra;
  }
  return cache.Read([&](const dbus::Objects& modems) { return ViewOf(modems, extra); });
}

void MmModem::Simple(const MmView& view, const char* member, std::function<int(sd_bus_message*)> append,
                     const std::string& what, const std::function<void(bool)>& done) {
  // Written before the answer, so a command that connects and exits still reaches ModemManager.
  Client().QueueWritten({view.path,
                         mm::kSimple,
                         member,
                         std::move(append),
                         [this, what, done](const dbus::Reply& reply) {
                           // The code is stored before `done` runs, because MmDialup's callback
                           // then sets the flag that makes GetLastError read it. An error name
                           // containing "SimPin", for instance, is stored as kMmSimLocked.
                           if (!reply.Ok()) {
                             const int error = MmErrorOfReply(reply.errorName);
                             m_callError = error;
                             ReportMessage(m_sinks,
                                           what + " failed: " + MmErrorText(error) + " (" + reply.errorName + ")");
                           } else {
                             m_callError = kMmOk;
                           }
                           if (done) done(reply.Ok());
                         },
                         {},
                         kSimpleAnswer},
                        kWritten);
}

// Collects the paths from the cache first, then prunes m_extra, then queues the requests. The path
// "/" stands for no SIM and is left out.
void MmModem::FetchExtras(const dbus::ObjectCache& cache) {
  const std::vector<std::pair<std::string, std::string>> wanted = cache.Read([](const dbus::Objects& modems) {
    std::vector<std::pair<std::string, std::string>> paths;
    for (const auto& [path, interfaces] : modems) {
      if (const dbus::Value* sim = dbus::FindProperty(modems, path, mm::kModem, "Sim")) {
        if (const auto p = sim->Path(); p && *p != "/") paths.emplace_back(*p, mm::kSim);
      }
      if (const dbus::Value* bearers = dbus::FindProperty(modems, path, mm::kModem, "Bearers")) {
        for (const auto& p : bearers->Paths()) paths.emplace_back(p, mm::kBearer);
      }
    }
    return paths;
  });
  {
    // Objects no modem names any more are dropped.
    std::lock_guard lock(m_extraMutex);
    for (auto it = m_extra.begin(); it != m_extra.end();) {
      const bool named = std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == it->first; });
      it = named ? std::next(it) : m_extra.erase(it);
    }
  }
  for (const auto& [path, interface] : wanted) {
    // A path is asked for once until m_requested is cleared by a sync or a change of the modem's
    // properties; otherwise each Idle would fetch it again.
    if (!m_requested.insert(path).second) continue;
    const unsigned generation = m_generation;
    const std::string p = path, i = interface;
    Bus().Queue({p,
                 mm::kProperties,
                 "GetAll",
                 [i](sd_bus_message* m) { return sd_bus_message_append(m, "s", i.c_str()); },
                 [this, generation, p, i](const dbus::Reply& reply) { OnExtra(generation, p, i, reply); },
                 {}});
  }
}

void MmModem::OnExtra(unsigned generation, const std::string& path, const std::string& interface,
                      const dbus::Reply& reply) {
  // Drops replies from before a loss or resync. A request sent in generation 1 is ignored once
  // Lost has made it 2.
  if (generation != m_generation || !reply.Ok() || reply.values.empty()) return;
  {
    std::lock_guard lock(m_extraMutex);
    m_extra[path][interface] = dbus::PropertiesOf(reply.values[0]);
  }
  // Wakes a View that waits for this SIM.
  m_extraArrived.notify_all();
  TellChanges(Bus().Cache());
}

// Compares with what the sinks were last told, not with the previous cache state, so changes
// missed while the manager was away come out as one difference.
void MmModem::TellChanges(const dbus::ObjectCache& cache) {
  if (m_lost || !m_started) return;
  MmView now = Current(cache);
  const std::vector<MmEvent> events = EventsBetween(m_reported, now);
  m_reported = std::move(now);
  for (const MmEvent& event : events) {
    if (event.kind == MmEvent::Kind::State) {
      ReportState(m_sinks, event.row);
    } else {
      ReportMessage(m_sinks, event.text);
    }
  }
}

void MmModem::OnChange(const dbus::Change& change, const dbus::ObjectCache& cache) {
  using Kind = dbus::Change::Kind;
  switch (change.kind) {
    case Kind::Synced: {
      // Whatever was fetched before may be stale: the daemon may have restarted.
      ++m_generation;
      m_requested.clear();
      {
        std::lock_guard lock(m_extraMutex);
        m_extra.clear();
      }
      if (change.initial) {
        // The first look is where events start from, not a change to tell.
        m_reported = Current(cache);
        // Until this is set, TellChanges stays silent and a manager absent from the start is not
        // announced as having left.
        m_started = true;
      } else if (m_lost) {
        ReportMessage(m_sinks, "ModemManager is back on the system bus");
      }
      m_lost = false;
      FetchExtras(cache);
      return;
    }
    case Kind::Lost:
      // What was last told stays: the resync tells only what differs from it.
      if (!m_lost && m_started) ReportMessage(m_sinks, "ModemManager left the system bus");
      // Silences TellChanges until the next sync, while the new generation turns away replies
      // still under way.
      m_lost = true;
      ++m_generation;
      return;
    // Only forgets the requests; the fetched objects stay readable until the Idle step asks again.
    case Kind::PropertiesChanged:
      // A bearer's Connected and a SIM's identity follow the modem's state and SIM.
      if (change.interface == mm::kModem) m_requested.clear();
      return;
    // Fetching and comparing wait for this point, so several property changes before it cost one
    // round.
    case Kind::Idle:
      FetchExtras(cache);
      TellChanges(cache);
      return;
    default:
      return;
  }
}

}  // namespace netconnect::backends
