#pragma once
// The first modem of ModemManager on the system bus, shared by the roles of one plugin
// library: one bus thread (started by the first call) keeps a copy of the modems and of
// the SIM and bearer objects they name, and tells the sinks what changed (mm_view.h)
// through the delivery rule of netconnect/delivery/sink_registry.h, with no lock held.
// A resync after ModemManager came back tells only what differs from what was told.
//
// No call on the caller's thread waits for the bus, except the first, which waits up to
// three seconds for the first look at it. Calls to ModemManager are queued; their
// outcome arrives as messages to the sinks.

#include <netconnect/util/result.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "backends/common/record_sets.h"
#include "backends/dbus/bus_client.h"
#include "backends/modem_mm/mm_view.h"

namespace netconnect::backends {

class MmModem {
 public:
  MmModem() = default;
  ~MmModem();
  MmModem(const MmModem&) = delete;
  MmModem& operator=(const MmModem&) = delete;

  // The view now, or while ModemManager does not answer why (kMmNoManager, kMmNotAuthorised).
  Result<MmView, int> View();
  // Queues `member` of Modem.Simple on the modem; a refusal is told as "<what> failed: ..."
  // and kept for LastCallError; `done` (may be empty) runs on the bus thread after it.
  void Simple(const MmView& view, const char* member, std::function<int(sd_bus_message*)> append,
              const std::string& what, const std::function<void(bool)>& done = {});
  int LastCallError() const { return m_callError.load(); }
  Sinks& EventSinks() { return m_sinks; }
  // Starts the bus thread, so events flow.
  void Start() { Client(); }

 private:
  dbus::BusClient& Client();
  void OnChange(const dbus::Change& change, const dbus::ObjectCache& cache);
  // The bus thread's client; the thread may start a moment before it is stored.
  dbus::BusClient& Bus();
  // Fetches the SIM and bearer objects the modems name and have not been fetched.
  void FetchExtras(const dbus::ObjectCache& cache);
  void OnExtra(unsigned generation, const std::string& path, const std::string& interface, const dbus::Reply& reply);
  MmView Current(const dbus::ObjectCache& cache);
  void TellChanges(const dbus::ObjectCache& cache);

  Sinks m_sinks;
  std::atomic<int> m_callError{0};
  std::mutex m_clientMutex;
  std::unique_ptr<dbus::BusClient> m_client;
  // The client for the bus thread's own use: set before the thread starts, valid until it is joined.
  std::atomic<dbus::BusClient*> m_bus{nullptr};
  mutable std::mutex m_extraMutex;
  std::condition_variable m_extraArrived;
  dbus::Objects m_extra;  // SIM and bearer objects, by path
  // Only the bus thread touches these.
  std::set<std::string> m_requested;
  unsigned m_generation = 0;
  MmView m_reported;
  bool m_lost = false;
  bool m_started = false;
};

}  // namespace netconnect::backends
