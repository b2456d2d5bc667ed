#pragma once
// Running a piece of a test in a forked child. The child never returns into the test
// framework: it ends with _exit (or a signal), so only the parent reports results.
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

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

// An unprivileged user and group for checks that permissions must stop (CI runs as root).
inline constexpr uid_t kNobody = 65534;

// What a child reported: empty `failure` for success; `skipped` when the machine
// refused what the child needed first (a user switch, a mount namespace).
struct ChildReport {
  bool skipped = false;
  std::string failure;
};

// In the child: what it needs before the body runs.
enum class ChildSetup {
  kNone,
  kUnprivileged,   // drops to kNobody when running as root
  kPrivateMounts,  // its own mount namespace, so it may mount and remount freely
};

// Runs `body` in a forked child after `setup`; the body answers an empty text for
// success or what went wrong, which the parent gets back through a pipe.
inline ChildReport InChild(ChildSetup setup, const std::function<std::string()>& body) {
  int channel[2];
  if (pipe(channel) != 0) return {false, "pipe failed"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    std::string message;
    char mark = 'F';
    if (setup == ChildSetup::kUnprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0)) {
      mark = 'S';
      message = std::string("cannot switch to an unprivileged user: ") + std::strerror(errno);
    } else if (setup == ChildSetup::kPrivateMounts &&
               (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
      mark = 'S';
      message = std::string("this machine refuses a private mount namespace: ") + std::strerror(errno);
    } else {
      message = body();
    }
    const std::string out = mark + message;
    const ssize_t ignored = write(channel[1], out.data(), out.size());
    (void)ignored;
    _exit(0);
  }
  close(channel[1]);
  std::string got;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  const int status = pid > 0 ? WaitFor(pid) : -1;
  if (got.empty()) return {false, "the child ended without a report (wait status " + std::to_string(status) + ")"};
  return {got[0] == 'S', got.substr(1)};
}

}  // namespace netconnect::test
