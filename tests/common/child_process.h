#pragma once
// Running a piece of a test in a forked child. The child never returns into the test
// framework: it ends with _exit (or a signal), so only the parent reports results.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace netconnect::test {

// Forks; the child runs `body` and exits with its answer (0 for success).
inline pid_t Spawn(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// The raw wait status of the child, -1 when waiting failed.
inline int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

inline bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

}  // namespace netconnect::test
