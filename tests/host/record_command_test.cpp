// record and its replay through the real binary: a replay prints the recording's events,
// field by field, in the recording's order; the file is whole and private however the
// recording ends; --anonymise leaves no real address or IMSI and the same roaming answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/session/scenario_loader.h"
#include "tests/host/process_runner.h"
#include "tests/host/run_host.h"
#include "tests/host/stream_events.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs the host binary to make a recording, then checks the file it leaves, both by loading it in
// the test process and by giving it back to the binary as a scenario. The fixture gives each test
// an empty folder, and the parameterised suites build on it, so file names can repeat between
// cases. A test writes its input there, builds the command line with the recording's path in it,
// and runs it through Host, or through RunAndInterrupt where the run must be cut short. Exit code
// and error text are checked before the file in most tests, so a failed run shows the host's own
// words.
netconnect::test::HostResult Host(const std::vector<std::string>& args) {
  return netconnect::test::RunHost(NC_TEST_HOST, args);
}

// A folder of the test's own, removed afterwards.
class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and is
    // copied to m_dir only once the folder exists.
    std::string pattern = (fs::temp_directory_path() / "nc-record-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    // The stream is a temporary that dies at the end of this statement, which flushes and closes
    // the file. A host started with the returned path therefore reads the whole text.
    std::ofstream(PathOf(name)) << text;
    return PathOf(name);
  }
  // Nothing but the files named: no temporary file left behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order. Sorting lets callers compare with a fixed list,
    // which must itself be in alphabetical order.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path m_dir;
};

// The events of a --json stream without what differs by nature between a run and its
// replay: the times, the command that printed them.
std::vector<json> Events(const std::string& out) { return netconnect::test::StreamEvents(out, {"time_ms", "command"}); }

// ASSERT_EQ needs a function returning void and leaves only this helper, so the calling test goes
// on after a failure here.
void ExpectPrivateAndLoadable(const std::string& path) {
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NO_THROW(netconnect::host::LoadScenarioFile(path));
}

// Events of three back-ends at one instant and in quick succession: only a replay that
// keeps the recorded order across back-ends prints them in the same order.
const char* const kBusyScenario = R"({
  "ndis": {"status": [{"profile": "", "device": "eth0", "state": 0, "type": 2}]},
  "timeline": [
    {"backend": "wlan", "delay_ms": 20, "state": [{"profile": "Home", "device": "wlan0", "state": 1, "type": 1}]},
    {"backend": "ndis", "delay_ms": 20, "state": [{"device": "eth0", "state": 2, "type": 2},
                                                   {"device": "eth1", "state": 0, "type": 2}]},
    {"backend": "dialup", "delay_ms": 20, "message": "Dialling"},
    {"backend": "wlan", "delay_ms": 0, "message": null},
    {"backend": "wlan", "delay_ms": 0, "state": []},
    {"backend": "ndis", "delay_ms": 30, "message": "eth0 removed"},
    {"backend": "dialup", "delay_ms": 40, "state": [{"profile": "ISP", "device": "ttyUSB0", "state": 2}]},
    {"backend": "wlan", "delay_ms": 50, "state": [{"profile": "Home", "device": "wlan0", "state": 2, "type": 1,
                                                   "signal": 80}]}
  ]
})";

struct ReplayCase {
  const char* what;
  const char* scenario;  // null: the built-in one
  // Expected both as timeline entries in the recording and as events printed by each run.
  std::size_t events;
};

// GoogleTest finds this overload by the argument's type and prints the case's words in a failure
// instead of the struct's raw bytes.
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.what; }

class RecordReplay : public RecordTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(RecordReplay, ReplayPrintsTheRecordedEventsInTheirOrder) {
  std::vector<std::string> words = {"--json"};
  // Without a scenario the option is left out altogether, which makes the host use its built-in
  // one. Otherwise in.json is written here and read again by the listings below.
  if (GetParam().scenario != nullptr) words.insert(words.end(), {"--scenario", Write("in.json", GetParam().scenario)});
  const std::string recording = PathOf("recording.json");
  words.insert(words.end(), {"record", "--timeout", "30", recording});
  const auto recorded = Host(words);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  ExpectPrivateAndLoadable(recording);
  const auto scenario = netconnect::host::LoadScenarioFile(recording);
  // An entry counts once however much it carries: in the busy scenario the ndis entry with both
  // eth0 and eth1 is one event, and the null message and the empty state list are one each, which
  // makes 8.
  EXPECT_EQ(scenario.timeline.size(), GetParam().events) << "once per event, not once per path";

  // The speed can't disturb the comparison, because Events drops time_ms from both streams.
  const auto replayed = Host({"--json", "--scenario", recording, "watch", "--speed", "0", "--timeout", "30"});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  const auto expected = Events(recorded.out);
  // Without this count two empty streams would compare equal and the test would pass with nothing
  // replayed.
  EXPECT_EQ(expected.size(), GetParam().events);
  EXPECT_EQ(Events(replayed.out), expected) << "recorded:\n" << recorded.out << "replayed:\n" << replayed.out;
  // The lists too: status and devices of the replay are those the recording began with.
  for (const char* listing : {"status", "devices"}) {
    // The listing from before comes from the scenario that was recorded, the one after from the
    // recording alone, so the recording must hold the starting state as well as the timeline.
    const auto before =
        Host(GetParam().scenario ? std::vector<std::string>{"--json", "--scenario", PathOf("in.json"), listing}
                                 : std::vector<std::string>{"--json", listing});
    const auto after = Host({"--json", "--scenario", recording, listing});
    EXPECT_EQ(json::parse(after.out)[listing], json::parse(before.out)[listing]) << listing;
  }
}

// Tests are named by index because the descriptions contain spaces and a hyphen, which GoogleTest
// doesn't accept in test names.
INSTANTIATE_TEST_SUITE_P(Cases, RecordReplay,
                         ::testing::Values(ReplayCase{"the built-in scenario", nullptr, 4},
                                           ReplayCase{"three back-ends at once", kBusyScenario, 8}),
                         [](const auto& param) { return std::to_string(param.index); });

// A replay at its recorded pace takes as long as the recording did; --speed shortens it.
TEST_F(RecordTest, ReplayKeepsTheRecordedPaceUnlessSpedUp) {
  const std::string file = Write("paced.json", R"({"timeline": [
      {"at_ms": 0, "backend": "wlan", "message": "first"}, {"at_ms": 1500, "backend": "ndis", "message": "last"}]})");
  const auto paced = Host({"--json", "--scenario", file, "watch", "--timeout", "30"});
  ASSERT_EQ(paced.exitCode, 0) << paced.err;
  const auto events = json::parse(paced.OutLines().back());
  // Only a lower bound: a busy machine may deliver the last event later than 1500 ms, but never
  // sooner if the pace is kept.
  EXPECT_GE(events["time_ms"].get<long long>(), 1500) << paced.out;
  const auto fast = Host({"--json", "--scenario", file, "watch", "--speed", "100", "--timeout", "30"});
  ASSERT_EQ(fast.exitCode, 0) << fast.err;
  // A factor of 100 brings the 1500 ms down to about 15 ms, which leaves a wide margin for a slow
  // start before the limit is reached.
  EXPECT_LT(json::parse(fast.OutLines().back())["time_ms"].get<long long>(), 1500) << fast.out;
}

// Every way a recording ends leaves one whole, private file and no temporary one.
struct EndCase {
  const char* what;
  std::vector<std::string> words;  // before the file
  int signal;                      // sent once recording has begun; 0: none
  int exitCode;
  // Entries the finished file must hold; the event an hour away must not be among them.
  std::size_t events;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

class RecordingEnd : public RecordTest, public ::testing::WithParamInterface<EndCase> {};

// One event at once, the next an hour later: the recording is ended by what the case says.
const char* const kSlowScenario = R"({"timeline": [{"backend": "wlan", "message": "now"},
                                                    {"backend": "wlan", "delay_ms": 3600000, "message": "later"}]})";

TEST_P(RecordingEnd, LeavesOneWholePrivateFile) {
  const auto& c = GetParam();
  std::vector<std::string> words = {"--scenario", Write("slow.json", kSlowScenario), "record"};
  // The case's options go between the command and the file, which is added last.
  words.insert(words.end(), c.words.begin(), c.words.end());
  const std::string recording = PathOf("recording.json");
  words.push_back(recording);
  // The first event's line shows the recording has begun and heard it.
  const auto end = netconnect::test::RunAndInterrupt(NC_TEST_HOST, words, {}, {"text=now", c.signal});
  ASSERT_FALSE(end.timedOut) << end.out << end.err;
  // A process killed by the signal itself would leave exitCode at -1. The expected 130 (128 + 2
  // for SIGINT) thus shows that the host handled the signal and exited on its own. In the cases
  // with signal 0 the pipe is closed instead, and the host must still end with 0.
  EXPECT_EQ(end.exitCode, c.exitCode) << end.err;
  ExpectPrivateAndLoadable(recording);
  EXPECT_EQ(netconnect::host::LoadScenarioFile(recording).timeline.size(), c.events);
  // slow.json is the test's own input; a third name would be something the recording left behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"recording.json", "slow.json"}));
}

// A timeout of 0 means no limit, so in the signal cases only the signal ends the run before the
// hour is up. The timeout case ends after one second of waiting for the second event, and the
// count case is satisfied by the first.
INSTANTIATE_TEST_SUITE_P(Cases, RecordingEnd,
                         ::testing::Values(EndCase{"sigint", {"--timeout", "0"}, SIGINT, 130, 1},
                                           EndCase{"sigterm", {"--timeout", "0"}, SIGTERM, 128 + SIGTERM, 1},
                                           EndCase{"timeout", {"--timeout", "1"}, 0, 0, 1},
                                           EndCase{"count", {"--timeout", "0", "--count", "1"}, 0, 0, 1}),
                         [](const auto& param) { return std::string(param.param.what); });

TEST_F(RecordTest, AnExistingFileIsReplacedWholeAndMadePrivate) {
  const std::string recording = Write("recording.json", "old and readable by all");
  // The mode is set outright because the one a new file gets depends on the umask. If the host
  // wrote into the old file and kept its mode, the check for 0600 would fail.
  ASSERT_EQ(chmod(recording.c_str(), 0644), 0);
  const auto run = Host({"record", "--timeout", "30", recording});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The old text isn't JSON, so loading also fails if any of it survived.
  ExpectPrivateAndLoadable(recording);
}

// ---- --anonymise ----

struct MaskCase {
  const char* scenario;  // in scenarios/
  // The answer expected from the source and from its masked recording alike.
  bool roaming;
};

class AnonymisedRecording : public RecordTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(AnonymisedRecording, HoldsNoRealAddressOrImsiAndRoamsTheSame) {
  const std::string source = std::string(NC_TEST_SCENARIO_DIR) + "/" + GetParam().scenario;
  const std::string recording = PathOf("masked.json");
  const auto run = Host({"--scenario", source, "record", "--anonymise", "--timeout", "30", recording});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The raw text is searched, not the loaded fields, so a value left in a message or a device name
  // is found too.
  const std::string text = netconnect::test::ReadAll(recording);
  const auto real = netconnect::host::LoadScenarioFile(source);
  ASSERT_FALSE(real.sim.imsi.empty());
  // The first five digits are meant to stay, so the search is for the digits after them.
  EXPECT_EQ(text.find(real.sim.imsi.substr(5)), std::string::npos) << text;
  for (const auto* backend : {&real.dialup, &real.wlan, &real.ndis}) {
    for (const auto& device : backend->devices.value_or(std::vector<netconnect::sim::DeviceRecord>{})) {
      // An empty string is found in every text, so a device without an address would fail the
      // search below.
      if (device.mac.empty()) continue;
      EXPECT_EQ(text.find(device.mac), std::string::npos) << device.mac << " in\n" << text;
    }
  }
  const auto masked = netconnect::host::LoadScenarioFile(recording);
  EXPECT_EQ(masked.sim.imsi.substr(0, 5), real.sim.imsi.substr(0, 5)) << "country and network kept";

  // Asking the source as well shows that the expected answer holds before masking, not just after
  // it.
  for (const auto& scenario : {source, recording}) {
    const auto roaming = Host({"--json", "--scenario", scenario, "roaming"});
    ASSERT_EQ(roaming.exitCode, 0) << roaming.err;
    EXPECT_EQ(json::parse(roaming.out)["roaming"], GetParam().roaming) << scenario;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AnonymisedRecording,
                         ::testing::Values(MaskCase{"default.json", false}, MaskCase{"roaming.json", true}),
                         [](const auto& param) { return std::to_string(param.index); });

// ---- refusals: nothing recorded, nothing left behind ----

struct RefusalCase {
  const char* what;
  std::vector<std::string> words;  // "@" stands for the test's folder
  int exitCode;
  // A part of the expected error text; the rest of what the host prints is free to change.
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class RecordRefusal : public RecordTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RecordRefusal, SaysWhyAndWritesNothing) {
  std::vector<std::string> words = GetParam().words;
  for (auto& word : words) {
    // Searching backwards from position 0 tests the first character only: "@missing/r.json"
    // becomes missing/r.json inside the test's folder, and other words stay as they are.
    if (word.rfind('@', 0) == 0) word = PathOf(word.substr(1));
  }
  const auto run = Host(words);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_TRUE(Files().empty() || Files() == std::vector<std::string>{"sub"});
}

// Exit code 2 goes with a command line that is refused, 5 with a path that can't be written. The
// timeout of 2000001 is one past the largest accepted value.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordRefusal,
    ::testing::Values(
        RefusalCase{"no timeout", {"record", "@r.json"}, 2, "record needs --timeout SECONDS"},
        RefusalCase{"no file", {"record", "--timeout", "1"}, 2, "FILE"},
        RefusalCase{"a folder that is not there",
                    {"record", "--timeout", "1", "@missing/r.json"},
                    5,
                    "cannot be written: No such file or directory"},
        RefusalCase{"a timeout past the offsets' range",
                    {"record", "--timeout", "2000001", "@r.json"},
                    2,
                    "--timeout needs a number of seconds from 0 (no limit) to 2000000"},
        RefusalCase{"a count of none",
                    {"record", "--timeout", "1", "--count", "0", "@r.json"},
                    2,
                    "--count needs a number of events of at least 1"},
        RefusalCase{"a replay speed below zero", {"watch", "--speed", "-1"}, 2, "--speed needs a factor from 0"},
        RefusalCase{
            "a replay speed that is no number", {"watch", "--speed", "fast"}, 2, "--speed needs a factor from 0"}),
    [](const auto& param) {
      std::string name;
      // Turns "no timeout" into no_timeout, as test names allow no spaces. The cast matters
      // because isalnum is undefined for negative char values.
      for (const char* p = param.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST_F(RecordTest, AFolderInPlaceOfTheFileIsRefused) {
  fs::create_directory(PathOf("sub"));
  const auto run = Host({"record", "--timeout", "1", PathOf("sub")});
  EXPECT_EQ(run.exitCode, 5) << run.err;
  EXPECT_NE(run.err.find("Is a directory"), std::string::npos) << run.err;
  // The folder must still be there, with no temporary file beside it.
  EXPECT_EQ(Files(), std::vector<std::string>{"sub"});
}

}  // namespace
