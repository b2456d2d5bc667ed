#pragma once
// Signals that end a run: SIGINT, SIGTERM, SIGHUP and SIGPIPE. They are taken by a
// thread of their own, so the run is told to stop (RunStopToken) and ends the normal
// way: watch undoes its registrations, the tour removes its data folder, and the
// exit code is 128 + the signal. A second signal of the same kind ends the process
// at once, for a run stuck where it cannot look. Every child forked while a watcher
// exists starts with the mask the process had before and the signals' default actions.
//
// Without a SignalWatcher (the tests that run commands in-process) nothing is
// caught and the stop token is never asked to stop.

#include <csignal>
#include <latch>
#include <stop_token>
#include <thread>

namespace netconnect::host {

class SignalWatcher {
 public:
  // Must be made before any other thread exists: the signals are blocked in every thread.
  // Returns once the watching thread has started, so a fork made after it (check runs
  // every check in a child) never copies a thread that is still setting itself up and
  // may hold an allocator lock the child would then wait on for ever.
  SignalWatcher();
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  std::latch m_started{1};
  std::jthread m_thread;
};

// For a run that answers at once and waits for nothing: SIGPIPE blocked as under a
// watcher, so a write to a closed pipe fails with EPIPE, and the other signals left to
// their default actions, which end such a run at once. No thread is started. Children
// forked from then on start with the mask the process had before.
void BlockPipeSignalOnly();

// In a child that runs back-end code as the host would (a check): the signals above
// blocked again, as in the host, where a write to a closed pipe fails with EPIPE
// rather than ending the process. Nothing without a watcher; the child's own children
// start clean all the same.
void BlockRunSignalsAsTheHostDoes();

// Asked to stop once one of the signals above arrived.
std::stop_token RunStopToken();
// The signal that asked the run to stop; 0 while none did.
int ReceivedSignal();

}  // namespace netconnect::host
