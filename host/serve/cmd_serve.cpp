// serve: the page and its HTTP API until the run is told to stop (SIGINT, SIGTERM, ...).
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "host/commands/commands.h"
#include "host/serve/serve_server.h"
#include "host/session/signals.h"

namespace netconnect::host {

// ParseListenAddress is called outside the try block, so what it throws goes to the caller and
// does not become kExitFalse.
int RunServe(Context& ctx) {
  serve::ServeOptions options;
  if (const auto listen = ctx.Args().Value("--listen")) options.listen = serve::ParseListenAddress(*listen);
  if (!options.listen.Loopback()) {
    std::fprintf(stderr,
                 "netconnect-host: warning: serving on %s, not only to this machine; anyone who learns the URL "
                 "can change its connections\n",
                 options.listen.address.c_str());
  }
  serve::ServeServer server(ctx.Session(), options);
  try {
    server.Start();
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "netconnect-host: %s\n", e.what());
    return kExitFalse;
  }
  // The URL and port are asked of the server only once Start has succeeded, so a failed start
  // prints no record.
  ctx.Out().Record(
      {{"url", server.Url()}, {"address", options.listen.address}, {"port", static_cast<long long>(server.Port())}});
  ctx.Out().Say("Open the URL in a browser on this machine; it carries the access token once. Ctrl-C stops.");
  std::mutex mutex;
  std::condition_variable_any stopped;
  std::unique_lock lock(mutex);
  // The predicate is always false, so a spurious wakeup goes back to sleep and only a stop request
  // ends the wait. The mutex guards no data; the wait needs a lock to release.
  stopped.wait(lock, RunStopToken(), [] { return false; });
  lock.unlock();
  server.Stop();
  ctx.Out().Say("Stopped: streams ended, events unregistered.");
  return kExitOk;
}

}  // namespace netconnect::host
