#pragma once
// Signals that end a run: SIGINT, SIGTERM, SIGHUP and SIGPIPE. They are taken by a
// thread of their own, so the run is told to stop (RunStopToken) and ends the normal
// way: watch undoes its registrations, the tour removes its data folder, and the
// exit code is 128 + the signal. A second signal of the same kind ends the process
// at once, for a run stuck where it cannot look.
//
// Without a SignalWatcher (the tests that run commands in-process) nothing is
// caught and the stop token is never asked to stop.

#include <csignal>
#include <stop_token>
#include <thread>

namespace netconnect::host {

class SignalWatcher {
 public:
  // Must be made before any other thread exists: the signals are blocked in every thread.
  SignalWatcher();
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  std::jthread m_thread;
};

// Asked to stop once one of the signals above arrived.
std::stop_token RunStopToken();
// The signal that asked the run to stop; 0 while none did.
int ReceivedSignal();

}  // namespace netconnect::host
