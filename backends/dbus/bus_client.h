#pragma once
// One connection to the system bus and the one thread that touches it, following one
// daemon: its objects are copied from GetManagedObjects and kept current from
// InterfacesAdded/InterfacesRemoved and PropertiesChanged, and learnt afresh whenever
// the daemon (re)appears on the bus. Other threads read that copy (Cache) and queue
// method calls, whose replies come back on the bus thread; none of them waits for the bus.
//
// The thread waits on the bus descriptor and a wake-up descriptor, with the bus's own
// timeout (absolute monotonic time). A lost connection to the bus is retried.
//
// OnChange runs on the bus thread after the copy has changed, with no lock of the
// client held, and is handed the copy; it may read it and queue calls, and must not
// destroy the client.

#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/dbus/object_cache.h"

namespace netconnect::backends::dbus {

// State the object manager does not hold as properties, learnt by a method call on
// each object with `interface` and stored as the pseudo-property `property` of that
// interface (the reply's first value); asked again when the object emits `updated`.
struct Fetch {
  std::string interface, method, property, updated;
};

struct Watch {
  std::string service;      // the daemon's well-known name
  std::string managerPath;  // its object manager; properties are followed below it
  std::vector<Fetch> fetches;
};

enum class Presence {
  Starting,  // no answer yet
  NoBus,     // the system bus could not be reached
  Absent,    // nobody owns the service's name
  Refused,   // the bus's policy refused us the daemon
  Present,   // the copy holds the daemon's objects
};

struct Change {
  enum class Kind {
    Synced,             // the whole copy was learnt afresh
    Lost,               // the daemon or the bus went away: the copy is empty
    Added,              // names: the interfaces added to `path`
    Removed,            // names: the interfaces removed from `path`
    PropertiesChanged,  // names: the properties of `interface` at `path` that changed
    Idle,               // what the bus had was handled: a good moment to look at the whole copy
  };
  Kind kind;
  std::string path;
  std::string interface;
  std::vector<std::string> names;
  bool initial = false;  // Synced: the client's first answer
};

struct Reply {
  std::string errorName;  // empty on success
  std::string errorMessage;
  std::vector<Value> values;
  bool Ok() const { return errorName.empty(); }
};

struct MethodCall {
  std::string path, interface, member;
  std::function<int(sd_bus_message*)> append;  // writes the arguments; may be empty
  std::function<void(const Reply&)> done;      // on the bus thread; may be empty
  std::function<void()> sent;                  // once written to the bus (or failed); may be empty
  // How long the daemon has to answer before `done` hears NoReply; most calls answer at once.
  std::chrono::milliseconds timeout = std::chrono::seconds(10);
};

class BusClient {
 public:
  using OnChange = std::function<void(const Change&, const ObjectCache&)>;
  BusClient(Watch watch, OnChange onChange);
  // Stops and joins, unless called on the bus thread (then it only stops it). Calls
  // still queued are sent first, and replies still outstanding are waited for up to two
  // seconds (their `done` runs; no change is reported any more).
  ~BusClient();
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;

  const ObjectCache& Cache() const { return m_cache; }
  Presence CurrentPresence() const { return m_presence.load(); }
  // Waits, at most `limit`, until the first look at the bus has an answer.
  Presence WaitUntilSettled(std::chrono::milliseconds limit);
  // Runs `call` on the daemon from the bus thread; without a bus it fails there at once.
  void Queue(MethodCall call);
  // Queue, then waits (at most `limit`) until the bus thread has written the call to the
  // bus, so a caller that exits next still reaches the daemon. No reply is waited for.
  void QueueWritten(MethodCall call, std::chrono::milliseconds limit);
  bool OnBusThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

 private:
  struct Connection;
  struct PendingCall;
  void Run();
  bool Open();
  void Close();
  // Empties the copy, drops the answers still in flight and settles on `presence`.
  void Forget(Presence presence);
  void WaitForWake(int timeoutMs);
  void Drain();
  void StartQueued();
  void Send(MethodCall call);
  void Resync();
  // The resync a failed signal asked for, once no other runs; kept wanted while it cannot start.
  void ResyncIfWanted();
  void Settle(Presence presence);
  void OnSignal(sd_bus_message* message);
  void OnOwnerChanged(sd_bus_message* message);
  void OnManagedObjects(unsigned generation, const Reply& reply);
  // Where a fetch's answer goes: the copy a resync is learning, or the live one (reported).
  enum class FetchInto { Staged, Live };
  void StartFetches(const std::string& path, const Interfaces& interfaces, FetchInto into);
  void OnFetched(unsigned generation, FetchInto into, const std::string& path, const Fetch& fetch, const Reply& reply);
  void FinishResync();
  void Report(const Change& change);
  static int OnMessage(sd_bus_message* message, void* self, sd_bus_error* error);
  static int OnCallReply(sd_bus_message* message, void* pending, sd_bus_error* error);

  const Watch m_watch;
  const OnChange m_onChange;
  ObjectCache m_cache;
  std::atomic<Presence> m_presence{Presence::Starting};
  std::atomic<bool> m_stop{false};
  int m_wakeFd = -1;

  std::mutex m_queueMutex;
  std::vector<MethodCall> m_queue;

  std::mutex m_settleMutex;
  std::condition_variable m_settled;
  bool m_hasSettled = false;

  // Only the bus thread touches these.
  std::unique_ptr<Connection> m_connection;
  unsigned m_generation = 0;  // a resync's answers from before the daemon last changed are dropped
  bool m_resyncing = false;
  bool m_resyncWanted = false;  // a signal could not be applied: the copy is read again
  Objects m_staged;             // the copy being learnt, swapped in when its fetches are answered
  std::size_t m_stagedFetches = 0;
  bool m_reportedSinceIdle = false;
  bool m_draining = false;
  std::size_t m_outstanding = 0;  // calls sent and not yet answered
  bool m_everSettled = false;

  std::thread m_thread;
};

}  // namespace netconnect::backends::dbus
