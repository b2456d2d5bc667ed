#pragma once
// Runs a function in a forked child with a deadline, so that whatever the code under
// test does (crash, abort, hang, exit) the caller gets an outcome and goes on.
//
// The child reports through a pipe: the step it is at, notes, and its verdict. A child
// that dies or overruns the deadline is told apart by its last step. Its standard output
// goes to standard error, so a chatty library cannot mix with the caller's output.
// Call it from a single-threaded process: the child starts with only the calling thread.
//
// The function runs below a keeper process that contains whatever it starts: the init of
// a PID namespace of its own where the system allows one (as root), else a subreaper.
// Processes still running when the function has ended are killed, and counted as a
// failure; a new session or a double fork gets none of them away.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace netconnect::host::check {

// What the child uses to report; every text is kept to one line.
class ChildChannel {
 public:
  explicit ChildChannel(int fd) : m_fd(fd) {}
  // What the child is about to do; a timeout or crash names the last step.
  void Step(const std::string& text);
  // Something worth telling that is not a failure.
  void Note(const std::string& text);

 private:
  friend struct ChildRunner;
  void Send(char kind, const std::string& text);
  int m_fd;
};

struct ForkedOutcome {
  bool passed = false;
  std::string reason;              // the verdict's text, or what became of the child
  std::vector<std::string> notes;  // in the order the child sent them
  int signal = 0;                  // the signal that ended the child, 0 when none
  bool timedOut = false;           // the function did not return within the timeout
};

// `run` returns the reason of a pass and throws (any exception) for a failure; the
// exception's text is the reason.
ForkedOutcome RunForked(const std::function<std::string(ChildChannel&)>& run, std::chrono::milliseconds timeout);

}  // namespace netconnect::host::check
