#include "host/session/signals.h"

#include <pthread.h>

#include <atomic>

namespace netconnect::host {

namespace {

std::stop_source& RunStopSource() {
  static std::stop_source source;
  return source;
}

std::atomic<int> g_signal{0};

// SIGUSR1 only wakes the watching thread when the watcher ends.
sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1}) sigaddset(&set, signal);
  return set;
}

void Watch(const std::stop_token& stop) {
  const sigset_t set = WatchedSignals();
  while (!stop.stop_requested()) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0 || signal == SIGUSR1) continue;
    int none = 0;
    if (!g_signal.compare_exchange_strong(none, signal) && none == signal) {
      // The same signal again: the run did not end on the first, so end it now.
      std::signal(signal, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
      raise(signal);
    }
    RunStopSource().request_stop();
  }
}

// The mask the process had before a watcher (or BlockPipeSignalOnly) blocked signals;
// they stay blocked after it ends, so children are cleaned from then on.
sigset_t g_maskBefore;
std::atomic<bool> g_blocked{false};
std::atomic<bool> g_watching{false};

// A child (a dialler a back-end starts, say) must not inherit the blocked signals: the
// mask survives exec, and a child with SIGTERM blocked cannot be stopped. A new child
// holds no pending signal, so nothing left pending here can end it.
void CleanSignalStateInChild() {
  if (!g_blocked.load(std::memory_order_relaxed)) return;
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1}) sigaction(signal, &standard, nullptr);
  pthread_sigmask(SIG_SETMASK, &g_maskBefore, nullptr);
}

// Blocks `set` in the calling thread (and the threads it starts), keeping the mask from
// before the first call for the children.
void BlockAndCleanChildren(const sigset_t& set) {
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &set, &before);
  if (!g_blocked.load(std::memory_order_relaxed)) g_maskBefore = before;
  static const int registered = pthread_atfork(nullptr, nullptr, CleanSignalStateInChild);
  (void)registered;
  g_blocked = true;
}

}  // namespace

void BlockPipeSignalOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  BlockAndCleanChildren(set);
}

SignalWatcher::SignalWatcher() {
  const sigset_t set = WatchedSignals();
  // Blocked, a write to a closed pipe fails with EPIPE instead of killing the process.
  // They stay blocked until the process ends: unblocked, the SIGPIPE such a write left
  // pending would end it by signal after all.
  BlockAndCleanChildren(set);
  g_watching = true;
  m_thread = std::jthread([this](const std::stop_token& stop) {
    m_started.count_down();
    Watch(stop);
  });
  m_started.wait();
}

SignalWatcher::~SignalWatcher() {
  m_thread.request_stop();
  pthread_kill(m_thread.native_handle(), SIGUSR1);
  m_thread.join();
}

void BlockRunSignalsAsTheHostDoes() {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  const sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::stop_token RunStopToken() { return RunStopSource().get_token(); }

int ReceivedSignal() { return g_signal.load(); }

}  // namespace netconnect::host
