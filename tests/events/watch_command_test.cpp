// netconnect-host watch on the default scenario, run in this process so the siblings'
// journal shows what the command left behind: every event by both paths, in each
// back-end's order, and every registration undone before the plugin stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/command.h"
#include "platform/siblings/sim_world.h"
#include "tests/support/sim_platform.h"

namespace {

// Exit code and standard output of one in-process run, the output split at newlines with the
// newlines removed.
struct WatchRun {
  int exitCode;
  std::vector<std::string> lines;
};

// Points the environment at the plugin under test, then runs the command inside this process with
// stdout captured. Stderr is not captured here, so a test that wants it starts its own capture
// around the call.
WatchRun Watch(const std::vector<std::string>& words) {
  setenv("NETCONNECT_PLUGIN", netconnect::test::PluginPath().c_str(), 1);
  // The temporary path lives until the end of this statement and setenv copies the text, so no
  // pointer is left dangling.
  setenv("NETCONNECT_LIB_DIR", std::filesystem::path(netconnect::test::PluginPath()).parent_path().c_str(), 1);
  ::testing::internal::CaptureStdout();
  const int code = netconnect::host::RunCommandLine(words);
  std::istringstream out(::testing::internal::GetCapturedStdout());
  WatchRun run{code, {}};
  // A final newline adds no empty entry: "a\nb\n" gives two lines and empty output gives none,
  // which the usage test relies on.
  for (std::string line; std::getline(out, line);) run.lines.push_back(line);
  return run;
}

// "state 1 Office WLAN" or "message Authenticating ...": what one arrival says.
std::string Gist(const nlohmann::json& item) {
  if (item["event"] == "message") return "message " + item["text"].get<std::string>();
  return "state " + std::to_string(item["state"].get<int>()) + " " + item["profile"].get<std::string>();
}

TEST(WatchCommand, PrintsEachEventOnceNamingBothPathsThatDeliveredIt) {
  // Four lines are expected: the three WLAN events compared below plus one whose text contains
  // LTE.
  const WatchRun run = Watch({"--json", "watch", "--count", "4", "--timeout", "60"});
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.lines.size(), 4u);
  std::vector<std::string> wlan;
  for (const auto& line : run.lines) {
    const auto item = nlohmann::json::parse(line);
    EXPECT_EQ(item["via"], "callback,listener") << line;
    // The LTE event comes from another back-end, so its place among the WLAN events is not
    // asserted. Dropping it leaves a sequence with one expected order.
    if (Gist(item).find("LTE") == std::string::npos) wlan.push_back(Gist(item));
  }
  EXPECT_EQ(wlan, (std::vector<std::string>{"state 1 Office WLAN", "message Authenticating with Office WLAN",
                                            "state 2 Office WLAN"}));
}

TEST(WatchCommand, EachPathPrintsEveryArrivalByBothPathsAndUndoesEveryRegistration) {
  // With --each-path an event is printed once per delivery path, so the same four events make 4 x
  // 2 = 8 lines.
  const WatchRun run = Watch({"--json", "watch", "--each-path", "--count", "8", "--timeout", "60"});
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.lines.size(), 8u);

  // Here "via" names a single path instead of the joined "callback,listener", so it can serve as
  // the key that separates the two sequences.
  std::map<std::string, std::vector<std::string>> byPath;
  for (const auto& line : run.lines) {
    const auto item = nlohmann::json::parse(line);
    EXPECT_EQ(item["command"], "watch");
    EXPECT_GE(item["time_ms"].get<std::int64_t>(), 0);
    EXPECT_EQ(item["code"], item["event"] == "message" ? 1 : 0);
    byPath[item["via"].get<std::string>()].push_back(Gist(item));
  }
  // Both paths see the same events; the WLAN ones in the back-end's order.
  for (const char* via : {"callback", "listener"}) {
    auto& seen = byPath[via];
    std::vector<std::string> wlan;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(wlan),
                 [](const std::string& s) { return s.find("LTE") == std::string::npos; });
    EXPECT_EQ(wlan, (std::vector<std::string>{"state 1 Office WLAN", "message Authenticating with Office WLAN",
                                              "state 2 Office WLAN"}))
        << via;
    // For the LTE event presence is enough; its position relative to the WLAN events may vary.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "state 2 LTE Data"), seen.end()) << via;
  }

  // A registration adds one and its removal takes one away, so a back-end that ends at 0 has no
  // registration left over. The counts are kept apart so that a surplus in one back-end cannot
  // hide a shortage in another.
  std::map<std::string, int> balance;  // per back-end: registrations minus unregistrations
  bool stopping = false;
  for (const auto& call : netconnect::sim::World::Instance().Journal()) {
    if (call.op == "RegisterNetConnectEvent") ++balance[call.sibling];
    if (call.op == "UnRegisterNetConnectEvent") --balance[call.sibling];
    // Once set, the flag stays set, so the check below covers the rest of the journal, starting
    // with this call.
    if (call.op == "UnRegisterDeviceMgrEvent") stopping = true;  // the plugin's OnDestroy begins
    // Once the plugin stops, the timeline has already been stopped: no report reads a set.
    if (stopping) {
      // rfind with position 0 is a prefix test: it matches "status.Release" but not an operation
      // that has "status." further in.
      EXPECT_EQ(call.op.rfind("status.", 0), std::string::npos) << call.sibling << " " << call.op;
    }
  }
  EXPECT_TRUE(stopping);
  for (const char* backend : {"dialup", "wlan", "ndis"}) EXPECT_EQ(balance[backend], 0) << backend;
}

TEST(WatchCommand, EndsWhenTheSimulatedTimelineIsPlayedAndReportsAMissedCount) {
  // A count of 50 is more than the timeline delivers in either mode, so the run ends with the
  // timeline and exits with 1. The pairs give the arrivals expected then: 4 merged, 8 with
  // --each-path.
  for (const auto& [eachPath, lines] : {std::pair{false, 4}, std::pair{true, 8}}) {
    std::vector<std::string> words = {"watch", "--count", "50", "--timeout", "60"};
    if (eachPath) words.emplace_back("--each-path");
    ::testing::internal::CaptureStderr();
    // gtest captures stdout and stderr separately, so the stdout capture inside Watch can run
    // within the stderr capture of this test.
    const WatchRun run = Watch(words);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.exitCode, 1);
    // The human format may print other lines too, so arrivals are recognised by their leading
    // time_ms column.
    const auto arrivals = std::count_if(run.lines.begin(), run.lines.end(),
                                        [](const std::string& l) { return l.rfind("time_ms=", 0) == 0; });
    EXPECT_EQ(arrivals, lines) << "--each-path " << eachPath;
    EXPECT_NE(err.find("netconnect-host: only " + std::to_string(lines) + " of 50 "), std::string::npos) << err;
  }
}

// -f chooses columns of every event, also those an event lacks: nothing is filtered out.
TEST(WatchCommand, FieldsChooseColumnsAndNeverDropAnEvent) {
  const WatchRun human = Watch({"-f", "time_ms,text", "watch", "--count", "4", "--timeout", "60"});
  ASSERT_EQ(human.exitCode, 0);
  std::vector<std::string> events;
  std::copy_if(human.lines.begin(), human.lines.end(), std::back_inserter(events),
               [](const std::string& l) { return l.rfind("time_ms=", 0) == 0; });
  ASSERT_EQ(events.size(), 4u);
  // The event column was not asked for, so the message is recognised by its text. The other three
  // events are state changes, and they must still be among the four lines.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& l) { return l.find("  text=\"Authenticating") != std::string::npos; }),
            1);
  const WatchRun terse = Watch({"-t", "-f", "event,text", "watch", "--count", "4", "--timeout", "60"});
  ASSERT_EQ(terse.exitCode, 0);
  // A state event has no text, so its terse line is the event name, the separator and an empty
  // column. Three of these and one message account for the four events.
  EXPECT_EQ(std::count(terse.lines.begin(), terse.lines.end(), "state:"), 3);
  EXPECT_EQ(std::count(terse.lines.begin(), terse.lines.end(), "message:Authenticating with Office WLAN"), 1);
}

struct BadUsage {
  std::vector<std::string> words;
};
// gtest finds this overload by argument-dependent lookup and prints the words of a failing case
// instead of its raw bytes, so it has to stay in the namespace of BadUsage.
void PrintTo(const BadUsage& c, std::ostream* os) {
  for (const auto& w : c.words) *os << w << " ";
}

class WatchUsage : public ::testing::TestWithParam<BadUsage> {};

// Bad usage exits with 2, which keeps it apart from the 1 of a run that missed its count, and it
// prints nothing to stdout.
TEST_P(WatchUsage, IsRefusedBeforeAnythingIsRegistered) {
  const WatchRun run = Watch(GetParam().words);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.lines.empty());
}

// One case each for a zero count, a count that is not a number, a negative timeout and a stray
// word.
INSTANTIATE_TEST_SUITE_P(Arguments, WatchUsage,
                         ::testing::Values(BadUsage{{"watch", "--count", "0"}}, BadUsage{{"watch", "--count", "x"}},
                                           BadUsage{{"watch", "--timeout", "-1"}}, BadUsage{{"watch", "now"}}));

}  // namespace
