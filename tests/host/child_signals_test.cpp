// The host blocks its run's signals for the whole process; the processes it starts
// (a dialler a back-end runs, say) must still stop on them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/check/forked_run.h"
#include "host/session/signals.h"
#include "tests/common/child_process.h"

namespace netconnect::test {
namespace {

using netconnect::host::SignalWatcher;

// How `pid` ended within a bound; a child that does not stop is killed and reported.
std::string EndOf(pid_t pid, int expectedSignal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::string("the child did not stop on ") + strsignal(expectedSignal);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFSIGNALED(status)) return "the child ended with status " + std::to_string(status);
  if (WTERMSIG(status) != expectedSignal) return std::string("the child ended by ") + strsignal(WTERMSIG(status));
  return {};
}

class ChildOfTheHost : public ::testing::TestWithParam<int> {};

// Run in a child of the test, which becomes a host process: the watcher blocks the
// signals of every thread of the process it is made in.
TEST_P(ChildOfTheHost, AProgramItStartsStopsOnTheSignal) {
  const int signal = GetParam();
  const ChildReport report = InChild(ChildSetup::kNone, [signal] {
    const SignalWatcher watcher;
    const pid_t program = fork();
    if (program == 0) {
      execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Sent at once: a signal that arrives before the exec is held just as one after it.
    kill(program, signal);
    return EndOf(program, signal);
  });
  EXPECT_EQ(report.failure, "");
}

INSTANTIATE_TEST_SUITE_P(Signals, ChildOfTheHost, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGPIPE),
                         [](const ::testing::TestParamInfo<int>& p) { return std::string(sigabbrev_np(p.param)); });

TEST(ChildOfTheHost, AForkedChildHasNoSignalBlockedOrIgnored) {
  const ChildReport report = InChild(ChildSetup::kNone, [] {
    const SignalWatcher watcher;
    // A child of this host process, which tells what it found.
    return InChild(ChildSetup::kNone,
                   [] {
                     sigset_t mask;
                     pthread_sigmask(SIG_SETMASK, nullptr, &mask);
                     std::string wrong;
                     for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1}) {
                       struct sigaction action {};
                       sigaction(signal, nullptr, &action);
                       if (sigismember(&mask, signal) == 1) wrong += std::string(sigabbrev_np(signal)) + " blocked; ";
                       if (action.sa_handler != SIG_DFL) wrong += std::string(sigabbrev_np(signal)) + " not default; ";
                     }
                     return wrong;
                   })
        .failure;
  });
  EXPECT_EQ(report.failure, "");
}

// check runs the back-end as the host does, with the signals blocked; what the back-end
// starts there stops on SIGTERM all the same.
TEST(ChildOfTheHost, ACheckRunsTheBackEndUnderTheHostsMaskAndItsProgramsStillStop) {
  const ChildReport report = InChild(ChildSetup::kNone, [] {
    const SignalWatcher watcher;
    const auto outcome = netconnect::host::check::RunForked(
        [](netconnect::host::check::ChildChannel&) -> std::string {
          sigset_t mask;
          pthread_sigmask(SIG_SETMASK, nullptr, &mask);
          if (sigismember(&mask, SIGPIPE) != 1) throw std::runtime_error("SIGPIPE is not blocked in the check");
          const pid_t program = fork();
          if (program == 0) {
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            _exit(127);
          }
          kill(program, SIGTERM);
          const std::string ended = EndOf(program, SIGTERM);
          if (!ended.empty()) throw std::runtime_error(ended);
          return "stopped";
        },
        std::chrono::seconds(60));
    return outcome.passed ? std::string() : outcome.reason;
  });
  EXPECT_EQ(report.failure, "");
}

}  // namespace
}  // namespace netconnect::test
