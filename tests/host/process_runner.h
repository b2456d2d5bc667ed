#pragma once
// Runs the real netconnect-host with its standard output where a test needs it: a
// file such as /dev/full, or a pipe the test reads until a text shows and then
// signals the process or closes the pipe. Every wait is bounded and fails instead of
// hanging.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "tests/host/run_host.h"

namespace netconnect::test {

struct ProcessEnd {
  int exitCode = -1;  // -1: it did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  std::string out;    // what the test read from standard output
  std::string err;
  bool timedOut = false;
};

// What to do once `readyText` shows on standard output: send `signal`, or (0) close the pipe.
struct Interrupt {
  std::string readyText;
  int signal = 0;
  std::chrono::seconds endWithin{30};  // then it is killed and counts as timed out
};

inline pid_t Spawn(const std::string& binary, const std::vector<std::string>& args, const std::vector<std::string>& env,
                   int outFd, int errFd) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  dup2(outFd, 1);
  dup2(errFd, 2);
  // Signals as a shell hands them on: default dispositions, nothing blocked.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  ExecHost(binary, args, env);
}

inline std::string ReadFd(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Reads until end of file or `deadline`, whichever comes first.
inline std::string Drain(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd poller{fd, POLLIN, 0};
    if (poll(&poller, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Waits for the child, killing it after `limit`.
inline void Reap(pid_t pid, ProcessEnd& end, std::chrono::seconds limit) {
  int status = 0;
  if (!WaitWithin(pid, status, limit)) {
    end.timedOut = true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
}

inline int TempFile(const char* name) {
  std::string path = std::string("/tmp/") + name + "-XXXXXX";
  const int fd = mkstemp(path.data());
  unlink(path.c_str());
  return fd;
}

// Standard output goes to `outPath` (e.g. /dev/full).
inline ProcessEnd RunWithOutputTo(const std::string& binary, const std::vector<std::string>& args,
                                  const std::string& outPath) {
  ProcessEnd end;
  const int outFd = open(outPath.c_str(), O_WRONLY);
  const int errFd = TempFile("nchost-err");
  const pid_t pid = Spawn(binary, args, {}, outFd, errFd);
  close(outFd);
  Reap(pid, end, std::chrono::seconds(30));
  lseek(errFd, 0, SEEK_SET);
  end.err = ReadFd(errFd);
  close(errFd);
  return end;
}

// Standard output is a pipe whose reader has gone before the program starts: its
// first write fails (EPIPE, or SIGPIPE where that is not blocked).
inline ProcessEnd RunWithReaderGone(const std::string& binary, const std::vector<std::string>& args) {
  ProcessEnd end;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return end;
  close(pipeFds[0]);
  const int errFd = TempFile("nchost-err");
  const pid_t pid = Spawn(binary, args, {}, pipeFds[1], errFd);
  close(pipeFds[1]);
  Reap(pid, end, std::chrono::seconds(30));
  lseek(errFd, 0, SEEK_SET);
  end.err = ReadFd(errFd);
  close(errFd);
  return end;
}

// Standard output is a pipe the test reads until `interrupt.readyText`, then acts.
inline ProcessEnd RunAndInterrupt(const std::string& binary, const std::vector<std::string>& args,
                                  const std::vector<std::string>& env, const Interrupt& interrupt) {
  ProcessEnd end;
  int pipeFds[2];
  // Close-on-exec: a read end the child kept would keep the pipe open after the test closes it.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return end;
  const int errFd = TempFile("nchost-err");
  const pid_t pid = Spawn(binary, args, env, pipeFds[1], errFd);
  close(pipeFds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool open = true;
  while (open && end.out.find(interrupt.readyText) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      end.timedOut = true;
      break;
    }
    pollfd poller{pipeFds[0], POLLIN, 0};
    if (poll(&poller, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) open = false;
    if (n > 0) end.out.append(buffer, static_cast<std::size_t>(n));
  }
  if (interrupt.signal != 0) {
    kill(pid, interrupt.signal);
    end.out += Drain(pipeFds[0], deadline);
  }
  close(pipeFds[0]);
  Reap(pid, end, interrupt.endWithin);
  lseek(errFd, 0, SEEK_SET);
  end.err = ReadFd(errFd);
  close(errFd);
  return end;
}

}  // namespace netconnect::test
