#include "host/check/forked_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

namespace netconnect::host::check {

namespace {

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

void WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string SignalName(int signal) {
  const char* text = strsignal(signal);
  return "signal " + std::to_string(signal) + " (" + (text ? text : "unknown") + ")";
}

}  // namespace

void ChildChannel::Step(const std::string& text) { Send('S', text); }
void ChildChannel::Note(const std::string& text) { Send('N', text); }
void ChildChannel::Send(char kind, const std::string& text) {
  WriteAll(m_fd, std::string(1, kind) + OneLine(text) + "\n");
}

struct ChildRunner {
  [[noreturn]] static void Run(int fd, const std::function<std::string(ChildChannel&)>& run) {
    ChildChannel channel(fd);
    // Killed with the parent, so an interrupted run leaves no hung child behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    try {
      channel.Send('P', run(channel));
    } catch (const std::exception& e) {
      channel.Send('F', e.what());
    } catch (...) {
      channel.Send('F', "an exception of unknown type came out of the call");
    }
    // No destructors and no exit handlers: the library's threads may still be running.
    _exit(0);
  }
};

ForkedOutcome RunForked(const std::function<std::string(ChildChannel&)>& run, std::chrono::milliseconds timeout) {
  ForkedOutcome outcome;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    outcome.reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    return outcome;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    outcome.reason = std::string("cannot fork: ") + std::strerror(errno);
    return outcome;
  }
  if (pid == 0) {
    close(fds[0]);
    setpgid(0, 0);
    ChildRunner::Run(fds[1], run);
  }
  setpgid(pid, pid);  // both sides set it: whichever runs first wins the race
  close(fds[1]);

  std::string buffer;
  std::string step;
  bool verdict = false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      break;
    }
    pollfd entry{fds[0], POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child has gone
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1)) {
      const char kind = buffer[0];
      const std::string text = buffer.substr(1, end - 1);
      if (kind == 'S') step = text;
      if (kind == 'N') outcome.notes.push_back(text);
      if (kind == 'P' || kind == 'F') {
        verdict = true;
        outcome.passed = kind == 'P';
        outcome.reason = text;
      }
    }
  }
  close(fds[0]);
  if (outcome.timedOut) kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (verdict && !outcome.timedOut) return outcome;
  outcome.passed = false;
  const std::string where = step.empty() ? std::string() : " while " + step;
  if (outcome.timedOut) {
    outcome.reason = "no answer within " + std::to_string(timeout.count()) + " ms" + where + " (hung; killed)";
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
    outcome.reason = "crashed with " + SignalName(outcome.signal) + where;
  } else {
    outcome.reason = "ended with exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                     " before its verdict" + where + " (a sanitizer's report above tells why)";
  }
  return outcome;
}

}  // namespace netconnect::host::check
