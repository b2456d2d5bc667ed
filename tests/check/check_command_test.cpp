// netconnect-host check end to end: the simulated siblings pass, and each back-end that
// is wrong in one way fails exactly the check meant for its fault, with the run going on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "host/check/check_case.h"
#include "tests/check/sanitizer_build.h"
#include "tests/host/run_host.h"

namespace netconnect::test {
namespace {

// Each test runs the host's check command as a separate process and judges it by its output and
// exit code alone. The two table-driven suites go through Check, which turns the JSON lines into
// one CheckRun, and compare that with what a table row expects. The containment suite also scans
// the process table for leftovers, tagged by an environment entry. The remaining tests call
// RunHost directly, because they look at the plain text output or only at the exit code. A check
// goes by the key "role/check" throughout, so failed, reasons and notes can be looked up with the
// same name.
struct CheckRun {
  HostResult result;
  std::set<std::string> failed;  // "role/check"
  // Holds an entry for passed and failed checks alike, so a key that is present here means the
  // check ran.
  std::map<std::string, std::string> reasons;
  std::map<std::string, std::string> notes;  // of the checks that sent one
  int total = 0;
  bool closed = false;  // the closing count arrived
};

// `launcher`: a program and its arguments that run the host (as another user, say).
CheckRun Check(const std::vector<std::string>& bindings, const std::vector<std::string>& launcher = {},
               const std::vector<std::string>& env = {}) {
  std::vector<std::string> args = {"check", "--json"};
  for (const auto& b : bindings) args.insert(args.end(), {"--backend", b});
  CheckRun run;
  if (launcher.empty()) {
    run.result = RunHost(NC_TEST_HOST, args, env);
  } else {
    // The launcher's own arguments come first, then the host's path, then the host's arguments:
    // setpriv with its options and "--" ends up running "host check --json --backend ...".
    std::vector<std::string> all(launcher.begin() + 1, launcher.end());
    all.emplace_back(NC_TEST_HOST);
    all.insert(all.end(), args.begin(), args.end());
    run.result = RunHost(launcher.front(), all, env);
  }
  for (const auto& line : run.result.OutLines()) {
    const auto object = nlohmann::json::parse(line);
    // The closing line has "failed" but no "check", which is how it is told from a check's line.
    // Its two counts must add up to the lines counted so far, so a check reported after it or lost
    // before it shows up as a mismatch.
    if (object.contains("failed") && !object.contains("check")) {
      run.closed = true;
      EXPECT_EQ(object["passed"].get<int>() + object["failed"].get<int>(), run.total);
      continue;
    }
    ++run.total;
    const std::string name = object["role"].get<std::string>() + "/" + object["check"].get<std::string>();
    run.reasons[name] = object["reason"].get<std::string>();
    // The note may be null, and then no entry is made. The object is const, so operator[] cannot
    // add a key: each line must carry "note" even when there is nothing to say.
    if (object["note"].is_string()) run.notes[name] = object["note"].get<std::string>();
    if (!object["passed"].get<bool>()) run.failed.insert(name);
  }
  return run;
}

// Builds the value of a --backend argument: ("sim", "broken_sim_none") gives "sim=", the
// directory, then "/libbroken_sim_none.so".
std::string Broken(const std::string& role, const std::string& library) {
  return role + "=" + std::string(NC_TEST_BROKEN_DIR) + "/lib" + library + ".so";
}

// One row per built library. The library's name also becomes the test's name, so it must be unique
// in the table and hold only letters, digits and underscores.
struct BrokenCase {
  const char* library;
  const char* role;
  const char* check;             // the one check that must fail; empty: none
  const char* reasonPart;        // a piece of its reason
  bool leakCheckerOnly = false;  // only a sanitizer build can see this fault
  const char* noteCheck = "";    // a check that must pass with a note; empty: none
  const char* notePart = "";     // a piece of that note
};

// The three rows ending in "_none" bind the plain builds and expect no failure, which shows that a
// failure elsewhere comes from the fault switched on. The offsets in the reasons count from 0: 24
// digits and a NUL are 25 bytes, so the last one lands at byte 24 of a buffer whose bytes are 0 to
// 23. In the same way byte 137 is the first one after a 137-byte record.
const BrokenCase kBroken[] = {
    {"broken_none", "wlan", "", ""},
    {"broken_late_call", "wlan", "no-call-after-unregister", "after its UnRegisterNetConnectEvent had returned"},
    {"broken_endless_event_set", "wlan", "events", "the event's record set never ends"},
    {"broken_endless_set", "wlan", "status-walk", "the set never ends"},
    {"broken_double_free", "wlan", "status-release", "while releasing status set 1"},
    {"broken_leaky_release", "wlan", "devices-release", "memory became unreachable", true},
    {"broken_unknown_id", "wlan", "unknown-interface", "answers true for an unknown id"},
    {"broken_descriptor", "wlan", "descriptor",
     "its source is 'made-up', not real or simulated; error code 1 has no text"},
    {"broken_hanging_connect", "wlan", "connect", "while calling Connect(null, 1) (hung; killed)"},
    {"broken_starts_children", "wlan", "connect", "left 5 processes running after the check (killed)"},
    // Not hung: the call returned, though the process it left holds the check's pipe.
    {"broken_leaves_daemon", "wlan", "connect",
     "Connect(null param) returned false; left 1 process running after the check (killed)"},
    {"broken_sim_none", "sim", "", ""},
    {"broken_imsi_past_end", "sim", "imsi-buffer", "outside its 24-byte buffer, at byte 24"},
    {"broken_netinfo_none", "netinfo", "", ""},
    {"broken_netinfo_past_record", "netinfo", "network-record", "outside its 137-byte record, at byte 137"},
    // An event inside the registering call is a note, not a failure.
    {"broken_reports_inside_register", "wlan", "", "", false, "events", "inside RegisterNetConnectEvent itself"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenCase; without it a failure would print the row as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.library; }

class BrokenBackend : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenBackend, FailsExactlyTheCheckMeantForItsFault) {
  // A copy, since the next line may clear the expected check.
  BrokenCase c = GetParam();
  // Without AddressSanitizer nothing notices the leak, so the row then expects a run with no
  // failure and exit code 0.
  if (c.leakCheckerOnly && !kAddressSanitizer) c.check = "";
  const CheckRun run = Check({Broken(c.role, c.library)});
  // A run that stopped early has an incomplete set of results, so comparing it further would
  // mislead.
  ASSERT_TRUE(run.closed) << "the run stopped early\n" << run.result.err;
  // Only the bound role is checked.
  for (const auto& [name, reason] : run.reasons) EXPECT_EQ(name.rfind(std::string(c.role) + "/", 0), 0u) << name;
  const std::string meant = std::string(c.role) + "/" + c.check;
  const std::set<std::string> expected = *c.check ? std::set<std::string>{meant} : std::set<std::string>{};
  // Comparing whole sets catches both a fault that went unnoticed and a second check that failed
  // along with the right one.
  EXPECT_EQ(run.failed, expected) << run.result.out;
  EXPECT_EQ(run.result.exitCode, *c.check ? 1 : 0);
  if (*c.check) {
    EXPECT_NE(run.reasons.at(meant).find(c.reasonPart), std::string::npos) << run.reasons.at(meant);
  }
  if (*c.noteCheck) {
    const std::string noted = std::string(c.role) + "/" + c.noteCheck;
    // The asserted counts here and below guard the at() calls, which throw on a missing key.
    // Together they require that the check ran, did not fail and sent a note.
    ASSERT_EQ(run.reasons.count(noted), 1u) << run.result.out;
    EXPECT_EQ(run.failed.count(noted), 0u) << run.reasons.at(noted);
    ASSERT_EQ(run.notes.count(noted), 1u) << run.result.out;
    EXPECT_NE(run.notes.at(noted).find(c.notePart), std::string::npos) << run.notes.at(noted);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenBackend, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenCase>& p) { return std::string(p.param.library); });

// The processes whose environment holds `entry`; with `kill`, they are ended too.
std::vector<pid_t> ProcessesWith(const std::string& entry, bool kill = false) {
  std::vector<pid_t> found;
  for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
    const std::string name = dir.path().filename().string();
    // Process directories are named by their number alone; entries such as "self" or "meminfo" are
    // passed over.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environ = ReadAll(dir.path().string() + "/environ");
    // Entries in environ end with a NUL, so including it keeps a marker from matching a longer
    // value that merely begins the same way.
    if (environ.find(entry + '\0') == std::string::npos) continue;
    found.push_back(std::stoi(name));
    // A killed process stays in the result, so the caller can still report it as left over.
    if (kill) ::kill(found.back(), SIGKILL);
  }
  return found;
}

struct ContainmentCase {
  const char* library;
  // 5 is the number of programs Connect starts in its loop. 1 is the grandchild of the double
  // fork, as the process between exits at once and is waited for.
  int left;           // processes the back-end leaves running
  bool unprivileged;  // run the host as nobody: no PID namespace, a subreaper
};

void PrintTo(const ContainmentCase& c, std::ostream* os) {
  *os << c.library << (c.unprivileged ? " as nobody" : " as root");
}

class CheckContainment : public ::testing::TestWithParam<ContainmentCase> {};

// Whatever a check's child starts is counted, killed, and gone when check ends.
TEST_P(CheckContainment, FailsWithTheCountAndLeavesNothingRunning) {
  const ContainmentCase& c = GetParam();
  // The environment is inherited through fork and exec, so the marker also finds a process that
  // has moved to its own session and lost its parent. The process id, library and user keep rows
  // and parallel test runs from finding each other's processes.
  const std::string marker =
      "NC_TEST_CONTAINMENT=" + std::to_string(getpid()) + "-" + c.library + (c.unprivileged ? "-nobody" : "-root");
  std::vector<std::string> launcher;
  if (c.unprivileged) {
    if (geteuid() != 0) GTEST_SKIP() << "switching to nobody needs root";
    // The "--" ends setpriv's options, so the host's path after it is taken as the program to run.
    launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  const CheckRun run = Check({Broken("wlan", c.library)}, launcher, {marker});
  // Scans and kills before the first assertion, because a failed ASSERT leaves the test and would
  // leave the processes running.
  const std::vector<pid_t> left = ProcessesWith(marker, true);
  ASSERT_TRUE(run.closed) << run.result.err;
  EXPECT_EQ(run.failed, std::set<std::string>{"wlan/connect"}) << run.result.out;
  // Follows the wording of the reason: "left 1 process running", but "left 5 processes running".
  const std::string count = std::to_string(c.left) + (c.left == 1 ? " process" : " processes");
  EXPECT_NE(run.reasons.at("wlan/connect").find("left " + count + " running"), std::string::npos)
      << run.reasons.at("wlan/connect");
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the run were still running after check ended";
}

INSTANTIATE_TEST_SUITE_P(Runs, CheckContainment,
                         ::testing::Values(ContainmentCase{"broken_starts_children", 5, false},
                                           ContainmentCase{"broken_starts_children", 5, true},
                                           ContainmentCase{"broken_leaves_daemon", 1, false},
                                           ContainmentCase{"broken_leaves_daemon", 1, true}),
                         [](const ::testing::TestParamInfo<ContainmentCase>& p) {
                           // Each library appears twice in the values, so the user is needed to
                           // keep the names unique.
                           return std::string(p.param.library) + (p.param.unprivileged ? "_AsNobody" : "_AsRoot");
                         });

TEST(CheckCommand, EverySimulatedSiblingPassesAndEachLineReads) {
  std::vector<std::string> args = {"check"};
  const HostResult result = RunHost(NC_TEST_HOST, args);
  const auto lines = result.OutLines();
  ASSERT_FALSE(lines.empty());
  const std::regex checkLine(R"((PASS|FAIL) (dialup|wlan|ndis|devicemgr|sim|netinfo)/[a-z-]+: .+)");
  // Stops before the last line, which is the summary and does not have the form of a check's line.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], checkLine)) << lines[i];
    EXPECT_EQ(lines[i].rfind("PASS", 0), 0u) << lines[i];
  }
  // Every line but the last is one check: 31 lines would have to end in "30 passed, 0 failed".
  EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " passed, 0 failed");
  EXPECT_EQ(result.exitCode, 0) << result.out;
  // The loop over the lines cannot notice a role that printed nothing, so each role must show its
  // entry-points check.
  for (const char* role : {"dialup/", "wlan/", "ndis/", "devicemgr/", "sim/", "netinfo/"}) {
    EXPECT_NE(result.out.find(std::string("PASS ") + role + "entry-points"), std::string::npos) << role;
  }
}

// --real checks the modules a --real run would load, and no role that nothing real serves.
TEST(CheckCommand, RealChecksWhatARealRunLoads) {
  const HostResult result = RunHost(NC_TEST_HOST, {"--real", "check", "--role", "ndis", "--role", "sim"},
                                    {"NETCONNECT_MODEM_PORT=", "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("PASS ndis/descriptor: DescribeBackend table: ndis, real"), std::string::npos)
      << result.out;
  // The leading space ties the match to the start of a result, as in "PASS sim/" or "FAIL sim/".
  // Asking for a role that has no source is thus neither a failure nor a line of output.
  EXPECT_EQ(result.out.find(" sim/"), std::string::npos) << "no SIM source is set up\n" << result.out;
}

// Tells the two exit codes apart: 2 for an argument that is refused, 1 for a check that failed.
TEST(CheckCommand, RefusesABadTimeoutAndFailsAMissingLibrary) {
  EXPECT_EQ(RunHost(NC_TEST_HOST, {"check", "--timeout", "0"}).exitCode, 2);
  EXPECT_EQ(RunHost(NC_TEST_HOST, {"check", "--backend", "sim=/nonexistent/lib.so", "--timeout", "2"}).exitCode, 1);
}

TEST(CheckCommand, TheReadmeDocumentsEveryCheck) {
  const std::string readme = ReadAll(std::string(NC_TEST_SOURCE_DIR) + "/README.md");
  const auto start = readme.find("### Checking your back-end");
  ASSERT_NE(start, std::string::npos);
  // The section runs to the next heading of the same level; a "####" heading does not end it, as
  // the pattern wants a space after three signs. If no heading follows, find gives npos, the
  // length stays huge and substr stops at the end of the text.
  const std::string section = readme.substr(start, readme.find("\n### ", start + 1) - start);
  for (const auto& check : netconnect::host::check::AllChecks()) {
    // The backticks keep a name from being found inside a longer one or in running prose.
    EXPECT_NE(section.find(std::string("`") + check.name + "`"), std::string::npos) << check.name;
  }
}

}  // namespace
}  // namespace netconnect::test
