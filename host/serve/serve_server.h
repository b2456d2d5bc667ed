#pragma once
// The page and its HTTP API over one running plugin session: listings and carrier answers
// as the objects `--json` prints, commands as POSTs, and events as a stream of the objects
// `watch --json` prints. Every request passes the RequestGuard first.

#include <cstddef>
#include <memory>
#include <string>

#include "host/serve/event_hub.h"
#include "host/serve/http_limits.h"
#include "host/serve/listen_address.h"

namespace netconnect::host {
class HostSession;
}

namespace netconnect::host::serve {

struct ServeOptions {
  ListenAddress listen;
  HubLimits limits;
  HttpLimits http;  // a command's body is a few names: 4096 bytes
};

class ServeServer {
 public:
  ServeServer(HostSession& session, ServeOptions options);
  // Stops first when still running.
  ~ServeServer();
  ServeServer(const ServeServer&) = delete;
  ServeServer& operator=(const ServeServer&) = delete;

  // Binds, registers for events, serves from threads of its own and plays the simulated
  // back-ends' timeline. Throws std::runtime_error when it cannot bind or register.
  void Start();
  // Ends every stream, stops serving, stops the timeline and unregisters; idempotent.
  void Stop();

  int Port() const;
  const std::string& Token() const;
  // The address to open, carrying the token once.
  std::string Url() const;
  EventHub& Hub();

 private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace netconnect::host::serve
