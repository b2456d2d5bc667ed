// netconnect-host as scripts use it, through the real binary: strict command lines,
// output that cannot report success when it was lost, signals that end the run and
// leave no temporary data behind, terse and field-selected output, JSON errors.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/process_runner.h"
#include "tests/host/run_host.h"

namespace {

using nlohmann::json;

const std::string kSlowScenario = std::string(NC_TEST_HOST_SCENARIO_DIR) + "/slow-events.json";

// One run of the program and what must come of it. The texts are looked for anywhere in the
// stream, and the last two members have defaults so that most rows can leave them out.
struct ScriptCase {
  const char* what;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> outHas;  // texts standard output must hold
  std::vector<std::string> errHas;  // texts standard error must hold
  std::vector<std::string> outLacks = {};
  std::vector<std::string> env = {};
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.what; }

class ScriptedRun : public ::testing::TestWithParam<ScriptCase> {};

// Runs the program once for each row. The checks do not stop at the first miss, so a failing row
// shows its exit code and its texts together.
TEST_P(ScriptedRun, ExitsWithItsCodeAndPrintsWhereItShould) {
  const auto run = netconnect::test::RunHost(NC_TEST_HOST, GetParam().args, GetParam().env);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.out << run.err;
  for (const auto& text : GetParam().outHas)
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  for (const auto& text : GetParam().errHas)
    EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  for (const auto& text : GetParam().outLacks) EXPECT_EQ(run.out.find(text), std::string::npos) << text;
  // A refused command line prints nothing as a result.
  if (GetParam().exitCode == 2) {
    // This holds for each row with exit code 2, so such rows need not say that standard output
    // stays empty.
    EXPECT_EQ(run.out, "");
  }
}

// The codes in these rows: 2 for a refused command line or scenario, 3 for a library that cannot
// be loaded, 1 for a command that ran but found or stored nothing, 0 for success, an empty list
// included. /dev/zero has no end, so it takes the size limit to stop the reading. The settings
// rows set their own data folder, which keeps the user's stored settings out of the result;
// nothing can be created below /dev/null, so storing there must fail. Descriptions are used as
// test names unchanged and may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedRun,
    ::testing::Values(
        // Strict reading: what the model does not declare is refused, naming it.
        ScriptCase{"unknown_short_option", {"-V"}, 2, {}, {"netconnect-host: unknown option -V\n"}},
        ScriptCase{"unknown_option_before_a_command", {"-x", "status"}, 2, {}, {"unknown option -x\n"}},
        ScriptCase{"dashes_forgotten",
                   {"devices", "via-handles"},
                   2,
                   {},
                   {"devices takes no words, not 'via-handles' (did you mean --via-handles?)"}},
        ScriptCase{"extra_word", {"status", "extra"}, 2, {}, {"status takes no words, not 'extra'"}},
        ScriptCase{"extra_words", {"identity", "foo", "bar"}, 2, {}, {"not 'foo' 'bar'"}},
        ScriptCase{"extra_word_after_options", {"connect", "--type", "wlan", "extra"}, 2, {}, {"not 'extra'"}},
        ScriptCase{"extra_word_for_the_tour", {"tour", "extra"}, 2, {}, {"tour takes no words"}},
        ScriptCase{"double_dash_ends_the_options",
                   {"convert", "--selector", "65001", "--", "--json"},
                   0,
                   {"text:        --json\n"},
                   {},
                   {"{"}},
        ScriptCase{"version",
                   {"--version"},
                   0,
                   {"host_version:", "plugin_name:      NetConnectPlugin\n", "plugin_version:   257\n",
                    "library_version:  1.1.0\n"},
                   {}},
        ScriptCase{"help_help", {"help", "help"}, 0, {"usage: netconnect-host [OPTIONS] help [COMMAND]\n"}, {}},
        ScriptCase{
            "type_out_of_range", {"connect", "--type", "2147483648"}, 2, {}, {"--type 2147483648 is out of range"}},
        ScriptCase{"type_beyond_any_integer",
                   {"connect", "--type", "-99999999999999999999"},
                   2,
                   {},
                   {"--type -99999999999999999999 is out of range"}},
        ScriptCase{"watch_timeout_that_does_not_fit",
                   {"watch", "--timeout", "9223372036"},
                   2,
                   {},
                   {"--timeout needs a number of seconds from 0 (no limit) to 2147483647"}},
        ScriptCase{"scenario_without_end",
                   {"--scenario", "/dev/zero", "identity"},
                   2,
                   {},
                   {"/dev/zero: larger than the 64 MiB a scenario file may have"}},
        // One rule for library paths: a bare name is a file in the current folder.
        ScriptCase{"plugin_bare_name", {"--plugin", "libz.so.1", "identity"}, 3, {}, {"cannot load ./libz.so.1"}},
        // Terse and field-selected output; remarks on stderr, never among the results.
        ScriptCase{"terse_status",
                   {"-t", "status"},
                   0,
                   {"Office WLAN:Wireless Adapter:2:connected:1:wlan:78\nGuest WLAN:Wireless Adapter:0:disconnected:1:"
                    "wlan:40\nLTE Data:NDIS Modem:1:connecting:2:ndis:64\n"},
                   {},
                   {"record(s)", "profile"}},
        ScriptCase{"terse_escapes_colons",
                   {"--terse", "--fields", "device,mac", "devices"},
                   0,
                   {"Wireless Adapter:00\\:1A\\:2B\\:3C\\:4D\\:5E\n"},
                   {}},
        ScriptCase{"fields_in_their_order",
                   {"-f", "state_name,profile", "status"},
                   0,
                   {"state_name    profile\nconnected     Office WLAN\n"},
                   {"3 record(s)"}},
        ScriptCase{"unknown_field",
                   {"-f", "bogus", "status"},
                   2,
                   {},
                   {"unknown field 'bogus' (fields: profile, device, state, state_name, type, type_name, signal, "
                    "source, backend)"}},
        // Exit codes that mean one thing each.
        ScriptCase{"settings_get_of_a_missing_key",
                   {"--json", "settings", "get", "never", "stored"},
                   1,
                   {"\"found\":false"},
                   {},
                   {},
                   {"NETCONNECT_DATA_DIR=" + std::string(::testing::TempDir()) + "nchost-script-settings"}},
        ScriptCase{"failed_settings_set_says_why",
                   {"settings", "set", "a", "b", "c"},
                   1,
                   {"result:     false"},
                   {"not stored: the data directory /dev/null exists but is not a folder"},
                   {},
                   {"NETCONNECT_DATA_DIR=/dev/null/settings"}},
        ScriptCase{"empty_list_is_success", {"--json", "features"}, 0, {"\"features\":[]"}, {}},
        ScriptCase{"imsi_without_length", {"--json", "imsi"}, 0, {"\"imsi\":\"262019876543210\"}"}, {}, {"length"}},
        ScriptCase{"convert_of_another_encoding_in_hex",
                   {"--json", "convert", "--selector", "936", "--hex", "d6d0cec4"},
                   0,
                   {"\"back\":null,\"back_hex\":\"d6 d0 ce c4\""},
                   {}}),
    [](const auto& test) { return std::string(test.param.what); });

// Covers three places where a run can fail: an unknown command, a word too many, and a library
// that does not load.
TEST(JsonErrors, AreObjectsOnStderrWithTheirExitCode) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--json", "frobnicate"},
                                                                {"--json", "status", "extra"},
                                                                {"--json", "--plugin", "/nonexistent", "identity"}}) {
    const auto run = netconnect::test::RunHost(NC_TEST_HOST, args);
    EXPECT_EQ(run.out, "");
    json error;
    // The whole of standard error is parsed, so a remark printed before or after the object would
    // fail here as well.
    ASSERT_NO_THROW(error = json::parse(run.err)) << run.err;
    EXPECT_EQ(error["schema"], 1);
    // Compared with the code the process really ended with, so the three runs may fail with
    // different codes.
    EXPECT_EQ(error["exit_code"], run.exitCode);
    EXPECT_TRUE(error["error"].is_string());
  }
}

// ---- output that cannot lie ----

class FullDisk : public ::testing::TestWithParam<std::vector<std::string>> {};

// /dev/full opens normally and fails each write with "no space left". Buffered output may meet
// that error as late as the final flush, so a run that checks just its first writes would still
// report success.
TEST_P(FullDisk, IsAFailureWithOneLineOnStderr) {
  const auto end = netconnect::test::RunWithOutputTo(NC_TEST_HOST, GetParam(), "/dev/full");
  EXPECT_EQ(end.exitCode, 5) << end.err;
  // The part after the colon is the system's own text for the error.
  EXPECT_NE(end.err.find("cannot write the output: No space left on device"), std::string::npos) << end.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, FullDisk,
                         ::testing::Values(std::vector<std::string>{"status"},
                                           std::vector<std::string>{"--json", "status"},
                                           std::vector<std::string>{"--help"}, std::vector<std::string>{"tour"}),
                         [](const auto& test) {
                           // The words are joined without a separator: "--json" and "status" give
                           // __jsonstatus. A new row must not end up with the same letters as
                           // another.
                           std::string name;
                           for (const auto& word : test.param) {
                             for (char c : word) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// ---- the tour under signals and a closed pipe: it ends, and its data folder goes ----

class TourEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a folder of its own, so tests running side by side do not see each other's
    // files. In a parameterized test the name contains a slash, as in ".../SIGINT", which makes
    // this a nested path; create_directories builds both levels.
    m_tmp = std::filesystem::path(::testing::TempDir()) /
            ("nchost-tour-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // What an aborted earlier run left behind would make TmpIsEmpty() fail for the wrong reason.
    std::filesystem::remove_all(m_tmp);
    std::filesystem::create_directories(m_tmp);
  }
  void TearDown() override { std::filesystem::remove_all(m_tmp); }
  // Sends the program's temporary files to this folder, where the test can see whether they are
  // gone.
  std::vector<std::string> Env() const { return {"TMPDIR=" + m_tmp.string()}; }
  // Counts whatever is left in the folder, so a single forgotten file or empty subfolder is enough
  // to fail.
  bool TmpIsEmpty() const { return std::filesystem::is_empty(m_tmp); }

  std::filesystem::path m_tmp;
};

// A signal and the exit code it must lead to.
struct SignalCase {
  const char* name;
  int signal;
  int exitCode;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter through WithParamInterface because TourEnd already derives from Test;
// TestWithParam would bring in a second Test base.
class TourSignal : public TourEnd, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TourSignal, EndsTheWholeTourAndRemovesItsDataFolder) {
  // The slow scenario keeps the watch step waiting, so the signal comes while it runs.
  const auto end = netconnect::test::RunAndInterrupt(NC_TEST_HOST, {"--scenario", kSlowScenario, "tour"}, Env(),
                                                     {"watch --count 4 --timeout 5\n", GetParam().signal});
  // After a timeout the exit code and the folder say nothing useful, so the test stops here.
  ASSERT_FALSE(end.timedOut) << end.out << end.err;
  EXPECT_EQ(end.exitCode, GetParam().exitCode) << end.err;
  EXPECT_EQ(end.out.find("Tour finished"), std::string::npos) << "no step after the signal";
  EXPECT_EQ(end.out.find("[8] "), std::string::npos) << end.out;
  // The run has to clean up after the signal arrives and before it exits; a process simply killed
  // by the signal would leave its folder behind.
  EXPECT_TRUE(TmpIsEmpty());
}

// The codes follow the shell's rule of 128 plus the signal's number: SIGHUP 128 + 1 = 129, SIGINT
// 128 + 2 = 130, SIGPIPE 128 + 13 = 141, SIGTERM 128 + 15 = 143. Here SIGPIPE is sent as a signal;
// a reader that goes away leads to code 5 instead, as the next test shows.
INSTANTIATE_TEST_SUITE_P(Signals, TourSignal,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130}, SignalCase{"SIGTERM", SIGTERM, 143},
                                           SignalCase{"SIGHUP", SIGHUP, 129}, SignalCase{"SIGPIPE", SIGPIPE, 141}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(TourEnd, AClosedPipeEndsItQuietlyWithTheOutputCode) {
  // As `netconnect-host | head -1`: the reader goes after the first line.
  const auto end = netconnect::test::RunAndInterrupt(NC_TEST_HOST, {}, Env(), {"\n", 0});
  ASSERT_FALSE(end.timedOut);
  EXPECT_EQ(end.exitCode, 5) << end.out.size() << " bytes read:\n" << end.out << end.err;
  // By default SIGPIPE kills a process that writes to a closed pipe. A signal of 0 together with
  // code 5 means that the program saw the failed write itself and ended on its own.
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.err.find("cannot write"), std::string::npos) << "quiet, as ls | head: " << end.err;
  EXPECT_TRUE(TmpIsEmpty());
}

// A reader gone after the first event, while events keep coming for half a minute: the
// write a back-end's thread fails ends the watch (and the recording, which keeps its
// file) at once, quietly, with the output code.
class ReaderLeavesDuringEvents : public TourEnd, public ::testing::WithParamInterface<std::vector<std::string>> {
 protected:
  // The 300 events come 100 ms apart, which makes 30 seconds of output. The file goes into the
  // test's own folder, so this fixture cannot use TmpIsEmpty() to judge the run.
  std::string SteadyScenario() const {
    json timeline = json::array();
    for (int i = 0; i < 300; ++i) timeline.push_back({{"delay_ms", 100}, {"backend", "wlan"}, {"message", "tick"}});
    const auto path = m_tmp / "steady-events.json";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is handed to the program.
    std::ofstream(path) << json{{"name", "steady-events"}, {"timeline", timeline}}.dump();
    return path.string();
  }
};

TEST_P(ReaderLeavesDuringEvents, EndsAtOnceQuietlyWithTheOutputCode) {
  std::vector<std::string> args = {"--scenario", SteadyScenario()};
  // "FILE" stands for a path in the test's folder, which does not exist yet when the rows are
  // listed.
  for (const auto& word : GetParam()) args.push_back(word == "FILE" ? (m_tmp / "kept.json").string() : word);
  // The 15 seconds are shorter than both the 30 seconds of events and the 60 seconds of --timeout.
  // A run that goes on after its reader left is therefore caught as timed out instead of ending by
  // itself and passing.
  const auto end = netconnect::test::RunAndInterrupt(NC_TEST_HOST, args, Env(), {"tick", 0, std::chrono::seconds(15)});
  ASSERT_FALSE(end.timedOut) << "still watching after its reader left:\n" << end.err;
  EXPECT_EQ(end.exitCode, 5) << end.err;
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.err.find("dropped"), std::string::npos) << end.err;
  EXPECT_EQ(end.err.find("cannot write"), std::string::npos) << end.err;
  // Losing the reader must not cost the recording: its file has to be there after the run. Just
  // its existence is checked, not what it holds.
  if (GetParam()[0] == "record") {
    EXPECT_TRUE(std::filesystem::exists(m_tmp / "kept.json"));
  }
}

// "--json" cannot be part of a test name because of its dashes, so that row gets a name of its
// own; the others are named by their command.
INSTANTIATE_TEST_SUITE_P(Runs, ReaderLeavesDuringEvents,
                         ::testing::Values(std::vector<std::string>{"watch", "--timeout", "60"},
                                           std::vector<std::string>{"--json", "watch", "--timeout", "60"},
                                           std::vector<std::string>{"record", "--timeout", "60", "FILE"}),
                         [](const auto& test) { return test.param[0] == "--json" ? "json_watch" : test.param[0]; });

// A reader gone before the first line: every run ends quietly with the output code, the
// runs that answer at once (no signal thread) as much as those that wait for events.
class ReaderGone : public ::testing::TestWithParam<std::vector<std::string>> {};

// No text is waited for here, since nobody reads the output from the start and the very first
// write is already the one that fails.
TEST_P(ReaderGone, EndsQuietlyWithTheOutputCodeRatherThanBySignal) {
  const auto end = netconnect::test::RunWithReaderGone(NC_TEST_HOST, GetParam());
  ASSERT_FALSE(end.timedOut);
  // Short runs have to handle the closed pipe too: with SIGPIPE at its default action they would
  // die by the signal before they could choose an exit code.
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exitCode, 5) << end.err;
  EXPECT_EQ(end.err.find("cannot write"), std::string::npos) << end.err;
}

// No name function is given, so these tests are numbered from 0 in this order.
INSTANTIATE_TEST_SUITE_P(Runs, ReaderGone,
                         ::testing::Values(std::vector<std::string>{"status"}, std::vector<std::string>{"--version"},
                                           std::vector<std::string>{"--json", "devices"},
                                           std::vector<std::string>{"help"},
                                           std::vector<std::string>{"watch", "--count", "1", "--timeout", "5"}));

}  // namespace
