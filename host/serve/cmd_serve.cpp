// serve: the page and its HTTP API until SIGINT or SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "host/commands.h"
#include "host/serve/serve_server.h"

namespace netconnect::host {

namespace {

// The write end of the pipe the signal handler wakes the waiting thread through.
volatile std::sig_atomic_t g_stopFd = -1;
extern "C" void OnStopSignal(int) {
  const int fd = g_stopFd;
  if (fd < 0) return;
  const char byte = 1;
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  errno = saved;
}

// Turns SIGINT and SIGTERM into a byte on a pipe, whichever thread they reach.
class StopSignals {
 public:
  StopSignals() {
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the stop signals");
    g_stopFd = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_previousInt);
    sigaction(SIGTERM, &action, &m_previousTerm);
  }
  ~StopSignals() {
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    g_stopFd = -1;
    close(m_pipe[0]);
    close(m_pipe[1]);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  void Wait() const {
    pollfd fd{m_pipe[0], POLLIN, 0};
    while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
  }

 private:
  int m_pipe[2] = {-1, -1};
  struct sigaction m_previousInt {};
  struct sigaction m_previousTerm {};
};

}  // namespace

int RunServe(Context& ctx) {
  const auto listen = ctx.Args().Value("--listen");
  const auto extra = ctx.Args().Positionals();
  if (!extra.empty()) throw UsageError("serve takes options only, not '" + extra.front() + "'");
  serve::ServeOptions options;
  if (listen) options.listen = serve::ParseListenAddress(*listen);
  if (!options.listen.Loopback()) {
    std::fprintf(stderr,
                 "netconnect-host: warning: serving on %s, not only to this machine; anyone who learns the URL "
                 "can change its connections\n",
                 options.listen.address.c_str());
  }
  StopSignals signals;
  serve::ServeServer server(ctx.Session(), options);
  try {
    server.Start();
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "netconnect-host: %s\n", e.what());
    return kExitFalse;
  }
  ctx.Out().Record(
      {{"url", server.Url()}, {"address", options.listen.address}, {"port", static_cast<long long>(server.Port())}});
  ctx.Out().Say("Open the URL in a browser on this machine; it carries the access token once. Ctrl-C stops.");
  signals.Wait();
  server.Stop();
  ctx.Out().Say("Stopped: streams ended, events unregistered.");
  return kExitOk;
}

}  // namespace netconnect::host
