// The child runner under every check: whatever the child does, the parent gets an
// outcome that names it, and goes on.
#include "host/check/forked_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "tests/check/sanitizer_build.h"

namespace netconnect::test {
namespace {

using netconnect::host::check::ChildChannel;
using netconnect::host::check::ForkedOutcome;
using netconnect::host::check::RunForked;

struct ChildCase {
  const char* name;
  std::string (*run)(ChildChannel&);
  bool passed;
  const char* reasonPart;  // a piece the reason must hold
  int signal;
  bool timedOut;
};

std::string Passes(ChildChannel& ch) {
  ch.Note("first note");
  ch.Note("second\nnote on one line");
  return "fine";
}
std::string Throws(ChildChannel& ch) {
  ch.Step("about to throw");
  throw std::runtime_error("the contract was broken");
}
std::string Crashes(ChildChannel& ch) {
  ch.Step("touching a bad pointer");
  raise(SIGSEGV);
  return "unreachable";
}
std::string Aborts(ChildChannel& ch) {
  ch.Step("aborting");
  abort();
}
std::string Exits(ChildChannel& ch) {
  ch.Step("leaving early");
  _exit(3);
}
std::string Hangs(ChildChannel& ch) {
  ch.Step("waiting for ever");
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
// A process in a session of its own, holding the report pipe: not a hang, a leftover.
std::string LeavesADaemon(ChildChannel&) {
  if (fork() == 0) {
    setsid();
    if (fork() == 0) {
      for (;;) pause();
    }
    _exit(0);
  }
  wait(nullptr);
  return "returned";
}
std::string PrintsToStdout(ChildChannel&) {
  std::puts("chatter");
  return "quiet on stdout";
}

// AddressSanitizer reports a SIGSEGV itself, then exits with code 1, or aborts when
// ASAN_OPTIONS holds abort_on_error=1 (as the asan-ubsan test preset sets it).
bool AsanAbortsOnError() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return options != nullptr && std::string_view(options).find("abort_on_error=1") != std::string_view::npos;
}
const char* CrashReason() {
  if (!kAddressSanitizer) return "signal 11 (Segmentation fault) while touching a bad pointer";
  return AsanAbortsOnError() ? "signal 6 (Aborted) while touching a bad pointer"
                             : "exit code 1 before its verdict while touching a bad pointer";
}
int CrashSignal() {
  if (!kAddressSanitizer) return SIGSEGV;
  return AsanAbortsOnError() ? SIGABRT : 0;
}

const ChildCase kCases[] = {
    {"Passes", Passes, true, "fine", 0, false},
    {"Throws", Throws, false, "the contract was broken", 0, false},
    {"Crashes", Crashes, false, CrashReason(), CrashSignal(), false},
    {"Aborts", Aborts, false, "signal 6", SIGABRT, false},
    {"ExitsWithoutVerdict", Exits, false, "exit code 3 before its verdict while leaving early", 0, false},
    {"Hangs", Hangs, false, "no answer within 2000 ms while waiting for ever (hung; killed)", 0, true},
    {"PrintsToStdout", PrintsToStdout, true, "quiet on stdout", 0, false},
    {"LeavesADaemon", LeavesADaemon, false, "returned; left 1 process running after the check (killed)", 0, false},
};

void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

class ForkedRun : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ForkedRun, ReportsWhatBecameOfTheChild) {
  const ChildCase& c = GetParam();
  // Only the hang waits out its deadline, long enough for a loaded machine to start the
  // child and let it note its step; a sanitizer's report of a crash may take seconds.
  const ForkedOutcome outcome =
      RunForked(c.run, c.timedOut ? std::chrono::milliseconds(2000) : std::chrono::seconds(30));
  EXPECT_EQ(outcome.passed, c.passed) << outcome.reason;
  EXPECT_NE(outcome.reason.find(c.reasonPart), std::string::npos) << outcome.reason;
  EXPECT_EQ(outcome.signal, c.signal);
  EXPECT_EQ(outcome.timedOut, c.timedOut);
}

INSTANTIATE_TEST_SUITE_P(Children, ForkedRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChildCase>& p) { return std::string(p.param.name); });

TEST(ForkedRunNotes, ArriveInOrderOnOneLineEach) {
  const ForkedOutcome outcome = RunForked(Passes, std::chrono::seconds(5));
  ASSERT_EQ(outcome.notes.size(), 2u);
  EXPECT_EQ(outcome.notes[0], "first note");
  EXPECT_EQ(outcome.notes[1], "second note on one line");
}

TEST(ForkedRunNotes, PointsToASanitizersReportOnlyInASanitizerBuild) {
  const ForkedOutcome outcome = RunForked(Exits, std::chrono::seconds(30));
  EXPECT_EQ(outcome.reason.find("sanitizer") != std::string::npos, kAddressSanitizer) << outcome.reason;
}

TEST(ForkedRunNotes, AHungChildLeavesNoProcessBehind) {
  const ForkedOutcome outcome = RunForked(Hangs, std::chrono::milliseconds(100));
  ASSERT_TRUE(outcome.timedOut);
  // Every child of this process has been reaped: nothing is left to wait for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace netconnect::test
