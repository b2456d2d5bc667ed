// imsi, roaming and features as netconnect-host runs them: the library's answer,
// the reason worked out beside it, and the exit code, on shipped and small
// scenarios.
#include <gtest/gtest.h>
#include <netconnect/logic/CNetConnectLogic.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/cli/command.h"

namespace {

struct HostRun {
  int code;
  std::string out;
};

// Runs the command line inside the test process and returns its exit code with what it wrote to
// standard output. Error output is not captured, so the tests say nothing about it.
HostRun RunHost(const std::vector<std::string>& words) {
  ::testing::internal::CaptureStdout();
  const int code = netconnect::host::RunCommandLine(words);
  // Fetching the text also ends the capture. GoogleTest allows one capture of standard output at a
  // time, so this must happen before the next run starts.
  return {code, ::testing::internal::GetCapturedStdout()};
}

std::string Shipped(const char* name) { return std::string(NC_TEST_SCENARIO_DIR) + "/" + name; }

// A scenario file of our own, removed when the test ends.
class ScenarioFile {
 public:
  // The process id keeps test programs running side by side apart, and the counter separates the
  // files of one process, as in carrier-1234-0.json and carrier-1234-1.json.
  explicit ScenarioFile(const std::string& json)
      : m_path(std::filesystem::temp_directory_path() /
               ("carrier-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++) + ".json")) {
    // The stream is a temporary that closes at the end of this statement, so the contents are on
    // disk before a run opens the path.
    std::ofstream(m_path) << json;
  }
  // The object must outlive every run that uses its path, because the file goes with it.
  ~ScenarioFile() { std::filesystem::remove(m_path); }
  std::string Path() const { return m_path.string(); }

 private:
  static inline int s_count = 0;
  std::filesystem::path m_path;
};

struct RoamingCase {
  const char* name;
  std::string scenario;  // file contents; empty: use `file`
  // Name of a shipped scenario, or null. When neither this nor the contents are given, the run
  // gets no --scenario option, as in the "default" case.
  const char* file;
  // In these cases 0 goes with a decision, whether roaming or not, and 1 with a reason why none
  // could be made.
  int code;
  const char* json;
};

TEST(CarrierCommands, RoamingShowsTheLibrarysDecisionAndItsReason) {
  // The home code is the first five characters of the IMSI, so 232071234567890 gives 23207. Codes
  // that differ mean roaming, as with 26201 and 20801, except for the national pair 23203/23207.
  // "2620" has only four characters: it is shown as it is, but no decision follows, and "roaming"
  // stays false with exit code 1.
  const RoamingCase cases[] = {
      {"default", "", nullptr, 0,
       R"({"command":"roaming","schema":1,"home_code":"26201","network_code":"26201","roaming":false,"reason":"same network","home_backend":"SimCardPlugin","network_backend":"SimNetworkInfoPlugin"})"},
      {"roaming.json", "", "roaming.json", 0,
       R"({"command":"roaming","schema":1,"home_code":"26201","network_code":"20801","roaming":true,"reason":"different networks","home_backend":"SimCardPlugin","network_backend":"SimNetworkInfoPlugin"})"},
      {"no-backends.json", "", "no-backends.json", 1,
       R"({"command":"roaming","schema":1,"home_code":"","network_code":"","roaming":false,"reason":"no SIM plugin","home_backend":null,"network_backend":null})"},
      {"national pair", R"({"sim":{"imsi":"232071234567890"},"netinfo":{"network_code":"23203"}})", nullptr, 0,
       R"({"command":"roaming","schema":1,"home_code":"23207","network_code":"23203","roaming":false,"reason":"national roaming pair 23203/23207","home_backend":"SimCardPlugin","network_backend":"SimNetworkInfoPlugin"})"},
      {"short IMSI", R"({"sim":{"imsi":"2620"},"netinfo":{"network_code":"20801"}})", nullptr, 1,
       R"({"command":"roaming","schema":1,"home_code":"2620","network_code":"20801","roaming":false,"reason":"IMSI shorter than 5 characters","home_backend":"SimCardPlugin","network_backend":"SimNetworkInfoPlugin"})"},
      {"network false",
       R"({"sim":{"imsi":"262019876543210"},"netinfo":{"network_code":"20801","faults":{"GetRegisteredNetwork":"fail"}}})",
       nullptr, 1,
       R"({"command":"roaming","schema":1,"home_code":"26201","network_code":"","roaming":false,"reason":"the network-information plugin's GetRegisteredNetwork answered false","home_backend":"SimCardPlugin","network_backend":"SimNetworkInfoPlugin"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {"--json", "roaming"};
    std::unique_ptr<ScenarioFile> own;
    if (!c.scenario.empty()) own = std::make_unique<ScenarioFile>(c.scenario);
    // Options are put in front, giving --scenario, the path, --json, roaming. The file is removed
    // when own goes out of scope at the end of the round, after the run has read it.
    if (own) words.insert(words.begin(), {"--scenario", own->Path()});
    if (c.file != nullptr) words.insert(words.begin(), {"--scenario", Shipped(c.file)});
    const HostRun run = RunHost(words);
    EXPECT_EQ(run.code, c.code);
    // The output is compared as text, so the order of the keys and the single closing newline
    // count too.
    EXPECT_EQ(run.out, std::string(c.json) + "\n");
  }
}

// The plugins' exceptions pass through the library: no result, exit code 4.
TEST(CarrierCommands, ExceptionsFromThePluginsAreNoAnswer) {
  const ScenarioFile simThrows(R"({"sim":{"imsi":"262019876543210","faults":{"GetIMSI":"throw"}}})");
  const ScenarioFile netThrows(
      R"({"sim":{"imsi":"262019876543210"},"netinfo":{"faults":{"GetRegisteredNetwork":"throw"}}})");
  // The lists hold only paths, so the two scenario objects are declared outside the loop to keep
  // their files in place for all the runs. A throwing GetIMSI is tried through both commands, a
  // throwing GetRegisteredNetwork through roaming.
  for (const auto& words : std::vector<std::vector<std::string>>{{"--scenario", simThrows.Path(), "roaming"},
                                                                 {"--scenario", simThrows.Path(), "imsi"},
                                                                 {"--scenario", netThrows.Path(), "roaming"}}) {
    SCOPED_TRACE(words[1] + " " + words[2]);
    const HostRun run = RunHost(words);
    EXPECT_EQ(run.code, 4);
    // Empty output shows that no part of an answer was printed before the exception ended the
    // command.
    EXPECT_EQ(run.out, "");
  }
}

TEST(CarrierCommands, ImsiWholeCutOrEmptyWithItsReason) {
  EXPECT_EQ(RunHost({"--json", "imsi"}).out, R"({"command":"imsi","schema":1,"imsi":"262019876543210"})"
                                             "\n");
  // The 15 characters are cut to the first 5, and the JSON repeats the length asked for. Without
  // --length, as above, that key is absent.
  EXPECT_EQ(RunHost({"--json", "imsi", "--length", "5"}).out,
            R"({"command":"imsi","schema":1,"imsi":"26201","length":5})"
            "\n");
  // 16 is one more than the IMSI has. The answer is then empty with a reason, not the 15
  // characters that exist.
  const HostRun tooLong = RunHost({"--json", "imsi", "--length", "16"});
  EXPECT_EQ(tooLong.code, 1);
  EXPECT_EQ(
      tooLong.out,
      R"({"command":"imsi","schema":1,"imsi":"","length":16,"reason":"the IMSI has 15 characters, fewer than the 16 asked for"})"
      "\n");
  EXPECT_EQ(RunHost({"imsi", "--length", "-1"}).code, 2);
  // 4294967296 is 2 to the power of 32 and would turn into 0 if narrowed to 32 bits, so it must be
  // refused as an argument. Exit code 2 keeps such input apart from 1, a valid length the IMSI
  // cannot meet.
  EXPECT_EQ(RunHost({"imsi", "--length", "4294967296"}).code, 2);
}

TEST(CarrierCommands, FeaturesLastForTheRunOnly) {
  const HostRun listed = RunHost({"--json", "--feature", "Roam", "--feature", "", "features"});
  EXPECT_EQ(listed.out, R"({"command":"features","schema":1,"features":[{"name":""},{"name":"Roam"}]})"
                        "\n");
  const HostRun exact = RunHost({"--json", "--feature", "Roam", "features", "--check", "Roam"});
  EXPECT_EQ(exact.code, 0);
  EXPECT_EQ(exact.out, R"({"command":"features","schema":1,"feature":"Roam","enabled":true})"
                       "\n");
  // Names are compared exactly, so enabling "Roam" does not enable "roam", and the check answers
  // with exit code 1.
  EXPECT_EQ(RunHost({"--feature", "Roam", "features", "--check", "roam"}).code, 1);
  EXPECT_EQ(RunHost({"--feature", "", "features", "--check", ""}).code, 1);
  // The set is a static member and the runs share this process, so a name left behind by one run
  // would be enabled in the next.
  EXPECT_TRUE(CNetConnectLogic::m_setFuncEnable.empty());

  // A name that was enabled before the run stays enabled after it.
  CNetConnectLogic::m_setFuncEnable.insert("Roam");
  // The run names a feature that is already in the set. Its clean-up must therefore remove only
  // what the run itself added, not every name given on its command line.
  EXPECT_EQ(RunHost({"--feature", "Roam", "features", "--check", "Roam"}).code, 0);
  EXPECT_EQ(CNetConnectLogic::m_setFuncEnable, std::set<std::string>{"Roam"});
  // Emptied by hand, because the name was put in by the test and would otherwise stay enabled for
  // later tests in this process.
  CNetConnectLogic::m_setFuncEnable.clear();
}

}  // namespace
