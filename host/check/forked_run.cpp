#include "host/check/forked_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "host/check/process_tree.h"
#include "host/session/signals.h"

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

// Only a sanitizer prints a report of its own before ending the process.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

std::string LeftRunning(int count) {
  return "left " + std::to_string(count) + (count == 1 ? " process" : " processes") +
         " running after the check (killed)";
}

// Puts the next child forked in a PID namespace of its own, where the system lets this
// process make one (as root): when that child ends, the kernel ends everything in it.
class PidNamespaceForNextChild {
 public:
  PidNamespaceForNextChild() {
    static const int own = open("/proc/self/ns/pid", O_RDONLY | O_CLOEXEC);
    m_own = own;
    m_active = own >= 0 && unshare(CLONE_NEWPID) == 0;
  }
  // Back to this process's own namespace, so the next child gets a new one again; the
  // child itself stays where it is, so its own children are in its namespace.
  ~PidNamespaceForNextChild() {
    if (m_active && getpid() == m_maker) setns(m_own, CLONE_NEWPID);
  }
  PidNamespaceForNextChild(const PidNamespaceForNextChild&) = delete;
  PidNamespaceForNextChild& operator=(const PidNamespaceForNextChild&) = delete;

 private:
  pid_t m_maker = getpid();
  int m_own = -1;
  bool m_active = false;
};

// A /proc of the new PID namespace, in a mount namespace of the keeper's own: with the
// parent's, a process here would find other ids in /proc/self than getpid() and gettid()
// answer, and a sanitizer that stops threads by those ids would stop none.
void MountOwnProc() {
  if (unshare(CLONE_NEWNS) != 0) return;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
  mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
}

}  // namespace

void ChildChannel::Step(const std::string& text) { Send('S', text); }
void ChildChannel::Note(const std::string& text) { Send('N', text); }
void ChildChannel::Send(char kind, const std::string& text) {
  WriteAll(m_fd, std::string(1, kind) + OneLine(text) + "\n");
}

struct ChildRunner {
  // The keeper: the child of the caller, which runs the check in a child of its own and
  // is the reaper of everything below (the init of its PID namespace, or a subreaper),
  // so whatever the check left running is found, counted and killed when it ends.
  [[noreturn]] static void Keep(int fd, const std::function<std::string(ChildChannel&)>& run) {
    ChildChannel channel(fd);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const bool ownNamespace = getpid() == 1;
    if (ownNamespace) {
      MountOwnProc();
    } else {
      prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    const pid_t worker = fork();
    if (worker < 0) {
      channel.Send('F', std::string("cannot fork: ") + std::strerror(errno));
      _exit(0);
    }
    if (worker == 0) Run(fd, run);
    int status = 0;
    while (waitpid(worker, &status, 0) < 0 && errno == EINTR) {
    }
    int left = 0;
    try {
      left = KillTree(ProcPidOfThisProcess(), TreeRoot::Spared);
    } catch (const std::exception& e) {
      // Unwinding would run the rest of the host in this copy of it; the count is unknown.
      channel.Send('F', std::string("cannot count what the check left running: ") + e.what());
    }
    // In its own namespace, also whatever /proc did not show.
    if (ownNamespace) kill(-1, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    channel.Send('L', std::to_string(left));
    channel.Send('W', std::to_string(status));
    _exit(0);
  }

  [[noreturn]] static void Run(int fd, const std::function<std::string(ChildChannel&)>& run) {
    ChildChannel channel(fd);
    // Killed with the parent, so an interrupted run leaves no hung child behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    BlockRunSignalsAsTheHostDoes();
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
  pid_t pid = -1;
  {
    const PidNamespaceForNextChild ownNamespace;
    pid = fork();
  }
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    outcome.reason = std::string("cannot fork: ") + std::strerror(errno);
    return outcome;
  }
  if (pid == 0) {
    close(fds[0]);
    setpgid(0, 0);
    ChildRunner::Keep(fds[1], run);
  }
  setpgid(pid, pid);  // both sides set it: whichever runs first wins the race
  close(fds[1]);

  std::string buffer;
  std::string step;
  bool verdict = false;
  int leftRunning = 0;
  bool workerEnded = false;
  int workerStatus = 0;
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
      if (kind == 'L') leftRunning = std::atoi(text.c_str());
      if (kind == 'W') {
        workerEnded = true;
        workerStatus = std::atoi(text.c_str());
      }
    }
  }
  close(fds[0]);
  // Past the deadline the keeper and all below it go, wherever they moved.
  if (outcome.timedOut) leftRunning += KillTree(pid, TreeRoot::Killed);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (workerEnded) status = workerStatus;
  // Hung is the call that did not return; the processes it started are counted apart.
  if (verdict) outcome.timedOut = false;
  const std::string where = step.empty() ? std::string() : " while " + step;
  if (outcome.timedOut) {
    outcome.passed = false;
    outcome.reason = "no answer within " + std::to_string(timeout.count()) + " ms" + where + " (hung; killed)";
    return outcome;
  }
  if (!verdict) {
    outcome.passed = false;
    if (WIFSIGNALED(status)) {
      outcome.signal = WTERMSIG(status);
      outcome.reason = "crashed with " + SignalName(outcome.signal) + where;
    } else {
      outcome.reason = "ended with exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                       " before its verdict" + where +
                       (kSanitizerBuild ? " (a sanitizer's report above tells why)" : "");
    }
  }
  if (leftRunning > 0) {
    outcome.reason += "; " + LeftRunning(leftRunning);
    outcome.passed = false;
  }
  return outcome;
}

}  // namespace netconnect::host::check
