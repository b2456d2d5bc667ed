#pragma once
// The listening socket and the threads behind it: one network thread that accepts and
// reads every connection without ever waiting on one, and a few workers for the
// handler's answers and streams. Every connection is bounded by the limits before the
// handler sees any of it.

#include <cstddef>
#include <memory>
#include <string>

#include "host/serve/http_limits.h"
#include "host/serve/http_message.h"

namespace netconnect::host::serve {

class HttpFront {
 public:
  // `workers` answer at once; more wait their turn.
  HttpFront(HttpHandler& handler, HttpLimits limits, HttpFields commonHeaders, std::size_t workers);
  // Stops first when still running.
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds `address` (numeric) on `port` (0: a free one) and answers the port bound.
  // Throws std::runtime_error when it cannot.
  int Listen(const std::string& address, int port);
  // Accepts and serves from now on.
  void Start();
  // Closes the socket and every connection, waits for the workers; idempotent.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace netconnect::host::serve
