/*
 * A background thread owns the system bus connection and keeps a local copy of one daemon's
 * objects in step with it. Other threads hand in calls through a mutex-guarded queue and wake the
 * thread by an eventfd; calls are sent, answered and reported on that thread. Each new connection
 * or owner of the name starts a resync: the object tree is read into a staged copy, completed by
 * extra method calls, then swapped into the cache and announced. From then on signals edit the
 * cache directly. A generation number, raised at each resync or loss, lets late answers to earlier
 * questions be recognised and dropped.
 */
#include "backends/dbus/bus_client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <future>

namespace netconnect::backends::dbus {

namespace {

constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";
// The same second twice: milliseconds for poll, microseconds for the deadline kept in Run.
constexpr int kRetryMs = 1000;
constexpr std::uint64_t kRetryUsec = 1'000'000;
constexpr std::uint64_t kDrainUsec = 2'000'000;

// Uses the monotonic clock because sd_bus_get_timeout gives its deadlines on it, so the two can be
// subtracted. 3 s and 500,000 ns become 3,000,500.
std::uint64_t MonotonicUsec() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000U + static_cast<std::uint64_t>(ts.tv_nsec) / 1000U;
}

// Takes an errno of either sign: sd-bus returns negative ones, while Send passes a plain ENOTCONN.
Reply ErrorReply(const char* name, int error) { return {name, std::strerror(error < 0 ? -error : error), {}}; }

// A call that timed out also comes through here, since sd-bus delivers the timeout as an error
// message. An error without a name gets the generic Failed, so that errorName is still set.
Reply ReplyOf(sd_bus_message* message) {
  Reply reply;
  if (sd_bus_message_is_method_error(message, nullptr) > 0) {
    const sd_bus_error* error = sd_bus_message_get_error(message);
    reply.errorName = error && error->name ? error->name : "org.freedesktop.DBus.Error.Failed";
    reply.errorMessage = error && error->message ? error->message : "";
    return reply;
  }
  reply.values = ReadAll(message);
  return reply;
}

// Matches whole path elements: under "/a/b" come "/a/b" and "/a/b/c" but not "/a/bc". The root "/"
// needs its own case, because the general test would look for a second slash at index 1.
bool UnderPath(std::string_view path, std::string_view root) {
  if (root == "/") return true;
  return path == root || (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/');
}

}  // namespace

// Match slots hold a reference to the bus, so they are released before the bus itself.
struct BusClient::Connection {
  sd_bus* bus = nullptr;
  std::vector<sd_bus_slot*> matches;
  ~Connection() {
    for (sd_bus_slot* slot : matches) sd_bus_slot_unref(slot);
    // Frees the outstanding calls' floating slots, and with them their PendingCall.
    if (bus != nullptr) sd_bus_close_unref(bus);
  }
};

// What one sent call needs when its answer comes. Once the call is on its way the slot owns this,
// and the slot's destroy callback deletes it.
struct BusClient::PendingCall {
  BusClient* self;
  std::function<void(const Reply&)> done;
};

BusClient::BusClient(Watch watch, OnChange onChange) : m_watch(std::move(watch)), m_onChange(std::move(onChange)) {
  // Made before the thread starts, because Run tests the descriptor first thing.
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_thread = std::thread([this] { Run(); });
}

BusClient::~BusClient() {
  // Set before the wake-up is written, so the loop finds it when poll returns.
  m_stop = true;
  const std::uint64_t one = 1;
  if (m_wakeFd >= 0) (void)!write(m_wakeFd, &one, sizeof one);
  if (m_thread.joinable()) {
    if (OnBusThread()) {
      m_thread.detach();
    } else {
      m_thread.join();
    }
  }
  if (m_wakeFd >= 0) close(m_wakeFd);
}

// Waits for the first settling, whatever its outcome; later calls return at once, since the flag
// stays set. When the limit passes first, the result is the presence as it stands.
Presence BusClient::WaitUntilSettled(std::chrono::milliseconds limit) {
  if (OnBusThread()) return m_presence.load();  // it would wait for itself
  std::unique_lock lock(m_settleMutex);
  m_settled.wait_for(lock, limit, [&] { return m_hasSettled; });
  return m_presence.load();
}

void BusClient::Queue(MethodCall call) {
  {
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back(std::move(call));
  }
  // Written after the push, so the woken thread finds the call. Several writes before one read add
  // up in the eventfd and cause one wake-up, which is enough as StartQueued takes the whole queue.
  const std::uint64_t one = 1;
  if (m_wakeFd >= 0) (void)!write(m_wakeFd, &one, sizeof one);
}

void BusClient::QueueWritten(MethodCall call, std::chrono::milliseconds limit) {
  // A sink asking from inside an event is on the bus thread, which writes it next.
  if (OnBusThread()) return Queue(std::move(call));
  // Shared with the callback because the caller may give up at the limit and leave before the bus
  // thread fulfils the promise.
  auto written = std::make_shared<std::promise<void>>();
  auto done = written->get_future();
  auto then = std::move(call.sent);
  // Send runs this on every way out, failure included, so a call that could not be sent ends the
  // wait too. A call dropped from the queue at shutdown does not run it, and then the limit ends
  // the wait.
  call.sent = [written, then = std::move(then)] {
    if (then) then();
    written->set_value();
  };
  Queue(std::move(call));
  done.wait_for(limit);
}

void BusClient::Settle(Presence presence) {
  // Stored before the flag is raised, so a waiter released by the flag reads this presence. The
  // flag changes under the mutex, otherwise a waiter about to sleep could miss the notification.
  m_presence = presence;
  m_everSettled = true;
  {
    std::lock_guard lock(m_settleMutex);
    m_hasSettled = true;
  }
  m_settled.notify_all();
}

void BusClient::Run() {
  if (m_wakeFd < 0) {
    // Without the eventfd the loop cannot be woken; settling here keeps WaitUntilSettled from
    // using up its limit.
    Settle(Presence::NoBus);
    return;
  }
  // Zero makes the first attempt due at once.
  std::uint64_t retryAt = 0;
  while (!m_stop) {
    if (!m_connection) {
      // A queued call can end the wait below early. The bus is then not tried again before its
      // second is over, but the call is still failed promptly.
      const bool due = MonotonicUsec() >= retryAt;
      if (!due || !Open()) {
        if (due) {
          Settle(Presence::NoBus);
          retryAt = MonotonicUsec() + kRetryUsec;
        }
        StartQueued();  // fails them: there is no bus to send them on
        if (m_reportedSinceIdle) Report({Change::Kind::Idle, {}, {}, {}});
        WaitForWake(kRetryMs);
        continue;
      }
    }
    StartQueued();
    // sd_bus_process handles one message at a time and returns above zero while there may be more.
    // Serving the queue in between sends what handlers have just queued without going through
    // poll. Zero means nothing is left, a negative value that the connection failed.
    int processed = 0;
    while (!m_stop && (processed = sd_bus_process(m_connection->bus, nullptr)) > 0) StartQueued();
    if (m_stop) break;
    ResyncIfWanted();
    // Closes a burst of reports with one Idle, once no message is left to handle.
    if (m_reportedSinceIdle) Report({Change::Kind::Idle, {}, {}, {}});
    // A processing error is carried into both values, so the one test below covers it as well as a
    // failure of either query.
    const int events = processed < 0 ? processed : sd_bus_get_events(m_connection->bus);
    const int fd = processed < 0 ? processed : sd_bus_get_fd(m_connection->bus);
    if (events < 0 || fd < 0) {
      Close();
      retryAt = MonotonicUsec() + kRetryUsec;
      continue;
    }
    // -1 lets poll wait without limit when sd-bus has no deadline. Otherwise the rest is rounded
    // up: 1,500 microseconds become 2 ms, as 1 ms would wake the loop before the deadline. A
    // deadline already passed gives 0.
    int timeoutMs = -1;
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(m_connection->bus, &until) >= 0 && until != UINT64_MAX) {
      const std::uint64_t now = MonotonicUsec();
      timeoutMs = until <= now ? 0 : static_cast<int>(std::min<std::uint64_t>((until - now + 999) / 1000, INT_MAX));
    }
    pollfd fds[2] = {{fd, static_cast<short>(events), 0}, {m_wakeFd, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) break;
    // Reading resets the eventfd's counter; left unread, it would make each later poll return
    // immediately.
    if (fds[1].revents != 0) {
      std::uint64_t count = 0;
      (void)!read(m_wakeFd, &count, sizeof count);
    }
  }
  if (m_connection) Drain();
  // Calls still unanswered are freed here without their handlers being run.
  m_connection.reset();
  std::lock_guard lock(m_queueMutex);
  m_queue.clear();
}

void BusClient::Drain() {
  // Requests already answered to their caller still reach the daemon, and are waited for
  // a moment: a daemon that checks who asked cannot, once the asker has left the bus (a
  // command that connects and exits at once). Changes are no longer reported.
  m_draining = true;
  // Takes in calls queued just before the stop, which the main loop may not have seen.
  StartQueued();
  const std::uint64_t until = MonotonicUsec() + kDrainUsec;
  // The count falls in the slots' destroy callbacks, so processing a reply or a timeout brings it
  // down. The deadline is tested first in each round, which keeps `until - now` below from
  // wrapping around.
  while (m_outstanding > 0) {
    const std::uint64_t now = MonotonicUsec();
    if (now >= until) break;
    const int r = sd_bus_process(m_connection->bus, nullptr);
    if (r < 0) break;
    if (r == 0 && sd_bus_wait(m_connection->bus, until - now) < 0) break;
  }
}

void BusClient::WaitForWake(int timeoutMs) {
  pollfd fd{m_wakeFd, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) > 0) {
    std::uint64_t count = 0;
    (void)!read(m_wakeFd, &count, sizeof count);
  }
}

bool BusClient::Open() {
  // Held locally until both matches are in place, so an early return frees the half-built
  // connection and leaves m_connection empty.
  auto connection = std::make_unique<Connection>();
  // Honours DBUS_SYSTEM_BUS_ADDRESS, so a test points the client at a bus of its own.
  if (sd_bus_open_system(&connection->bus) < 0) return false;
  const std::string owner =
      "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
      "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
      m_watch.service + "'";
  const std::string signals = "type='signal',sender='" + m_watch.service + "'";
  for (const std::string* match : {&owner, &signals}) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match_async(connection->bus, &slot, match->c_str(), &BusClient::OnMessage, nullptr, this) < 0) {
      return false;
    }
    connection->matches.push_back(slot);
  }
  // Must precede Resync, whose Send fails every call while m_connection is empty.
  m_connection = std::move(connection);
  // Sent after the matches, which the bus applies first: no change falls between.
  Resync();
  return true;
}

void BusClient::Close() {
  m_connection.reset();
  Forget(Presence::NoBus);
}

// Empties the copy and settles before reporting, so the handler sees the state it is told of. Lost
// is reported only if there were objects to lose; repeated failures stay silent.
void BusClient::Forget(Presence presence) {
  ++m_generation;  // answers still in flight belong to the daemon that went
  m_resyncing = false;
  m_staged.clear();
  const bool had = m_cache.Read([](const Objects& objects) { return !objects.empty(); });
  m_cache.Replace({});
  Settle(presence);
  if (had) Report({Change::Kind::Lost, {}, {}, {}});
}

void BusClient::StartQueued() {
  std::vector<MethodCall> queued;
  {
    std::lock_guard lock(m_queueMutex);
    // Swapped out so that Send runs without the lock: a handler it calls on failure may queue
    // another call, which would otherwise deadlock.
    queued.swap(m_queue);
  }
  for (auto& call : queued) Send(std::move(call));
}

void BusClient::Send(MethodCall call) {
  // Its destructor runs `sent` at every return of Send, after the failure handler or the flush, so
  // no path can leave it out.
  struct Written {
    std::function<void()> sent;
    ~Written() {
      if (sent) sent();
    }
  } written{std::move(call.sent)};
  const auto fail = [&](const char* name, int error) {
    if (call.done) call.done(ErrorReply(name, error));
  };
  if (!m_connection) return fail("org.freedesktop.DBus.Error.Disconnected", ENOTCONN);
  sd_bus_message* message = nullptr;
  int r = sd_bus_message_new_method_call(m_connection->bus, &message, m_watch.service.c_str(), call.path.c_str(),
                                         call.interface.c_str(), call.member.c_str());
  if (r >= 0 && call.append) r = call.append(message);
  // Counted and allocated even if building the message failed, so that one branch below undoes
  // both for either kind of failure.
  auto* pending = new PendingCall{this, std::move(call.done)};
  ++m_outstanding;
  sd_bus_slot* slot = nullptr;
  if (r >= 0)
    r = sd_bus_call_async(m_connection->bus, &slot, message, &BusClient::OnCallReply, pending,
                          static_cast<std::uint64_t>(std::chrono::microseconds(call.timeout).count()));
  sd_bus_message_unref(message);
  if (r < 0) {
    // Taken out first, so the record is gone and the count is right by the time the handler runs.
    auto done = std::move(pending->done);
    delete pending;
    --m_outstanding;
    if (done) done(ErrorReply("org.freedesktop.DBus.Error.InvalidArgs", r));
    return;
  }
  // Runs when the slot is freed, be it after the reply or with the connection, and is the one
  // place where a sent call is uncounted and deleted.
  sd_bus_slot_set_destroy_callback(slot, [](void* p) {
    auto* finished = static_cast<PendingCall*>(p);
    --finished->self->m_outstanding;
    delete finished;
  });
  // Hands the slot to the bus. Without this the unref on the next line would drop the last
  // reference and cancel the call.
  sd_bus_slot_set_floating(slot, 1);
  sd_bus_slot_unref(slot);
  // Pushes the message out now, since somebody asked to be told when it is written; other calls
  // leave with the loop's normal processing.
  if (written.sent) sd_bus_flush(m_connection->bus);
}

int BusClient::OnCallReply(sd_bus_message* message, void* pending, sd_bus_error* /*error*/) {
  auto* call = static_cast<PendingCall*>(pending);
  try {
    if (call->done) call->done(ReplyOf(message));
  } catch (...) {
    // sd-bus is C: nothing may unwind through it; the handler answers for its own failure.
  }
  return 0;
}

void BusClient::ResyncIfWanted() {
  // During a running resync the wish is kept, and a further one follows when that has finished.
  if (!m_resyncWanted || m_resyncing) return;
  try {
    Resync();
    m_resyncWanted = false;
  } catch (...) {
    // Still wanted: the next turn of the loop tries again.
  }
}

void BusClient::Resync() {
  // Outdates every answer still in flight: one asked for under generation 4 is ignored once this
  // is 5. All of this state is set before Send, which on failure calls the handler from within.
  const unsigned generation = ++m_generation;
  m_resyncing = true;
  m_staged.clear();
  m_stagedFetches = 0;
  Send({m_watch.managerPath,
        kObjectManagerInterface,
        "GetManagedObjects",
        {},
        [this, generation](const Reply& reply) { OnManagedObjects(generation, reply); },
        {}});
}

void BusClient::OnManagedObjects(unsigned generation, const Reply& reply) {
  if (generation != m_generation) return;
  // A refusal by the bus policy is told apart from a daemon that is missing or does not answer
  // properly.
  if (!reply.Ok() || reply.values.empty()) {
    Forget(reply.errorName == "org.freedesktop.DBus.Error.AccessDenied" ? Presence::Refused : Presence::Absent);
    return;
  }
  m_staged = ObjectsOf(reply.values[0]);
  for (const auto& [path, interfaces] : m_staged) StartFetches(path, interfaces, FetchInto::Staged);
  // With nothing to fetch, no later answer would complete the resync.
  if (m_stagedFetches == 0) FinishResync();
}

// Some values are had by calling a method rather than from the object tree. Starts those declared
// for the interfaces given; `into` says which copy receives the answers.
void BusClient::StartFetches(const std::string& path, const Interfaces& interfaces, FetchInto into) {
  const bool staged = into == FetchInto::Staged;
  for (const Fetch& fetch : m_watch.fetches) {
    if (interfaces.count(fetch.interface) == 0) continue;
    if (staged) ++m_stagedFetches;
    const unsigned generation = m_generation;
    Send(
        {path,
         fetch.interface,
         fetch.method,
         {},
         [this, generation, into, path, fetch](const Reply& reply) { OnFetched(generation, into, path, fetch, reply); },
         {}});
  }
}

void BusClient::OnFetched(unsigned generation, FetchInto into, const std::string& path, const Fetch& fetch,
                          const Reply& reply) {
  if (generation != m_generation) return;
  // A failed fetch stores an empty value, and in a resync still counts as answered, so one failing
  // method does not hold up the whole copy.
  const Value value = reply.Ok() && !reply.values.empty() ? reply.values[0] : Value();
  const Properties changed{{fetch.property, value}};
  if (into == FetchInto::Staged) {
    ChangeProperties(m_staged, path, fetch.interface, changed, {});
    if (--m_stagedFetches == 0 && m_resyncing) FinishResync();
    return;
  }
  if (m_cache.Edit([&](Objects& objects) { return ChangeProperties(objects, path, fetch.interface, changed, {}); })) {
    Report({Change::Kind::PropertiesChanged, path, fetch.interface, {fetch.property}});
  }
}

void BusClient::FinishResync() {
  m_resyncing = false;
  // The cache is filled before Settle releases waiters, so whoever sees Present finds the objects
  // there.
  m_cache.Replace(std::move(m_staged));
  m_staged.clear();
  // Read before Settle, which sets the flag. A client that first settled as NoBus or Absent
  // therefore gets its first Synced with `initial` false.
  const bool initial = !m_everSettled;
  Settle(Presence::Present);
  Report({Change::Kind::Synced, {}, {}, {}, initial});
}

void BusClient::Report(const Change& change) {
  // Any report other than Idle makes the loop owe an Idle; the Idle itself clears the debt.
  m_reportedSinceIdle = change.kind != Change::Kind::Idle;
  if (!m_onChange || m_draining) return;
  try {
    m_onChange(change, m_cache);
  } catch (...) {
    // The owner's handler answers for its own failure; the bus thread goes on.
  }
}

int BusClient::OnMessage(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
  auto* client = static_cast<BusClient*>(self);
  try {
    if (sd_bus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged") > 0) {
      client->OnOwnerChanged(message);
    } else {
      client->OnSignal(message);
    }
  } catch (...) {
    // A signal that could not be applied leaves the copy stale: it is read again whole.
    client->m_resyncWanted = true;
  }
  return 0;
}

void BusClient::OnOwnerChanged(sd_bus_message* message) {
  const std::vector<Value> args = ReadAll(message);
  if (args.size() != 3 || args[0].String() != m_watch.service) return;
  // The arguments are the name, its old owner and its new one. A new owner means reading
  // everything again, even when the name passed directly from one process to another; an empty one
  // means the daemon has gone.
  if (!args[2].String().value_or("").empty()) {
    Resync();
    return;
  }
  Forget(Presence::Absent);
}

void BusClient::OnSignal(sd_bus_message* message) {
  const char* rawPath = sd_bus_message_get_path(message);
  const char* rawInterface = sd_bus_message_get_interface(message);
  const char* rawMember = sd_bus_message_get_member(message);
  if (rawPath == nullptr || rawInterface == nullptr || rawMember == nullptr) return;
  const std::string path = rawPath, interface = rawInterface, member = rawMember;
  if (!UnderPath(path, m_watch.managerPath)) return;
  // While a resync is answered, changes go to the copy being learnt.
  const bool staged = m_resyncing;
  const auto edit = [&](auto&& change) {
    if (staged) return change(m_staged);
    return m_cache.Edit(change);
  };
  if (interface == kObjectManagerInterface && path == m_watch.managerPath) {
    const std::vector<Value> args = ReadAll(message);
    const auto object = args.empty() ? std::nullopt : args[0].Path();
    if (args.size() != 2 || !object) return;
    if (member == "InterfacesAdded") {
      const Interfaces added = InterfacesOf(args[1]);
      if (added.empty()) return;
      edit([&](Objects& objects) { AddInterfaces(objects, *object, added); });
      std::vector<std::string> names;
      for (const auto& entry : added) names.push_back(entry.first);
      StartFetches(*object, added, staged ? FetchInto::Staged : FetchInto::Live);
      // Nothing is reported while staged, as the Synced at the end of the resync covers these
      // changes.
      if (!staged) Report({Change::Kind::Added, *object, {}, std::move(names)});
    } else if (member == "InterfacesRemoved") {
      const std::vector<std::string> names = StringsOf(args[1]);
      if (names.empty()) return;
      edit([&](Objects& objects) { RemoveInterfaces(objects, *object, names); });
      if (!staged) Report({Change::Kind::Removed, *object, {}, names});
    }
    return;
  }
  if (interface == kPropertiesInterface && member == "PropertiesChanged") {
    const std::vector<Value> args = ReadAll(message);
    const auto changedInterface = args.empty() ? std::nullopt : args[0].String();
    if (args.size() != 3 || !changedInterface || args[1].Entries() == nullptr) return;
    const Properties changed = PropertiesOf(args[1]);
    const std::vector<std::string> invalidated = StringsOf(args[2]);
    const bool known = edit(
        [&](Objects& objects) { return ChangeProperties(objects, path, *changedInterface, changed, invalidated); });
    if (!known || staged) return;
    // Listeners get one list of names, whether the new value came along or the property was merely
    // invalidated.
    std::vector<std::string> names = invalidated;
    for (const auto& entry : changed) names.push_back(entry.first);
    Report({Change::Kind::PropertiesChanged, path, *changedInterface, std::move(names)});
    return;
  }
  // A fetched property announces its changes by a signal of its own, named in `updated`. The
  // interface is passed with no properties because StartFetches looks only at which interfaces are
  // there.
  for (const Fetch& fetch : m_watch.fetches) {
    if (interface == fetch.interface && member == fetch.updated) {
      const Interfaces only{{fetch.interface, {}}};
      StartFetches(path, only, staged ? FetchInto::Staged : FetchInto::Live);
    }
  }
}

}  // namespace netconnect::backends::dbus
