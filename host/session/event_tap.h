#pragma once
// The two paths connection events take to a host: a plain callback registered with the
// service (its fan-out, one flat status record per state) and a listener object the
// service hands to the back-ends, which call it themselves with their own record set.
// Every arrival is handed on as the fields `watch` prints after its own.

#include <netconnect/netconnect.h>

#include <chrono>
#include <memory>
#include <vector>

#include "host/cli/output.h"
#include "host/session/backend_directory.h"

namespace netconnect::host {

// Called from the back-ends' threads; must return promptly and never throw.
class EventReceiver {
 public:
  virtual ~EventReceiver() = default;
  // `via` is "callback" or "listener"; `event` is "state", "message" or "other".
  virtual void Arrive(const char* via, int code, const char* event, std::vector<Field> details) = 0;
};

// The object of one arrival as watch prints it and serve streams it: the time since the
// start, the path, the code and the kind, then the event's own details.
std::vector<Field> ArrivalFields(std::chrono::milliseconds elapsed, const char* via, int code, const char* event,
                                 std::vector<Field> details);

// Every field an arrival may carry, in the order ArrivalFields writes them: what -f may
// choose from on watch.
std::vector<std::string> ArrivalFieldNames();

// How state events are named: the serving back-end's state name always, and with
// `withSource` its source and plugin name ("source", "backend").
struct EventNaming {
  const BackendDirectory* backends = nullptr;
  bool withSource = true;
};

// Registers both paths; the destructor undoes what was registered, and each
// unregistration returns only once no report to it is still running. Callbacks carry
// no context of their own, so one tap at a time per process.
class EventTap {
 public:
  EventTap(INetConnectService& service, EventReceiver& receiver, EventNaming naming = {});
  ~EventTap();
  EventTap(const EventTap&) = delete;
  EventTap& operator=(const EventTap&) = delete;

  // False when the service refused the callback or the listener.
  bool Register();

 private:
  class Listener;
  INetConnectService& m_service;
  std::unique_ptr<Listener> m_listener;
  bool m_callback = false;
  bool m_listenerRegistered = false;
};

}  // namespace netconnect::host
