// netconnect-host end to end through its real binary: what it prints, where, and
// with which exit code, for good and bad command lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/run_host.h"

namespace {

using nlohmann::json;

nctest::HostResult Host(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  return nctest::RunHost(NC_TEST_HOST, args, env);
}

std::string Fake(const std::string& name) { return std::string(NC_TEST_FAKE_DIR) + "/lib" + name + ".so"; }

// ---- --backend: a library of someone else's in place of a simulated sibling ----

struct BadBackend {
  const char* what;
  std::string spec;     // ROLE=PATH
  std::string message;  // the one line on stderr
};

void PrintTo(const BadBackend& c, std::ostream* os) { *os << c.what; }

class BadBackendLibrary : public ::testing::TestWithParam<BadBackend> {};

TEST_P(BadBackendLibrary, IsRefusedWithItsReasonAndExitCode3) {
  const auto run = Host({"--backend", GetParam().spec, "connect", "--type", "wlan"});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(run.err, "netconnect-host: " + GetParam().message + "\n");
  EXPECT_EQ(run.out, "") << "nothing is printed as a result";
}

const std::string kMissing = std::string(NC_TEST_FAKE_DIR) + "/libnot_there.so";
const std::string kText = std::string(NC_TEST_SCENARIO_DIR) + "/default.json";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBackendLibrary,
    ::testing::Values(
        BadBackend{"missing_file", "wlan=" + kMissing,
                   "--backend wlan=" + kMissing + ": cannot load " + kMissing + ": no such file"},
        BadBackend{"folder", std::string("wlan=") + NC_TEST_FAKE_DIR,
                   std::string("--backend wlan=") + NC_TEST_FAKE_DIR + ": cannot load " + NC_TEST_FAKE_DIR +
                       ": it is a folder, not a shared library"},
        BadBackend{"not_a_shared_library", "ndis=" + kText,
                   "--backend ndis=" + kText + ": cannot load " + kText + ": it is not a shared library (" + kText +
                       ": invalid ELF header)"},
        BadBackend{"no_entry_points", "wlan=" + Fake("fake_no_entry_points"),
                   "--backend wlan=" + Fake("fake_no_entry_points") + ": " + Fake("fake_no_entry_points") +
                       " is not a plugin: it does not export CreatePlugin and ReleasePlugin (extern \"C\")"},
        BadBackend{"no_release", "wlan=" + Fake("fake_no_release"),
                   "--backend wlan=" + Fake("fake_no_release") + ": " + Fake("fake_no_release") +
                       " is not a plugin: it does not export ReleasePlugin (extern \"C\")"},
        BadBackend{"create_answers_null", "wlan=" + Fake("fake_null_plugin"),
                   "--backend wlan=" + Fake("fake_null_plugin") + ": CreatePlugin answered null"},
        BadBackend{"wrong_class_id", "wlan=" + Fake("fake_wrong_class_id"),
                   "--backend wlan=" + Fake("fake_wrong_class_id") +
                       ": the plugin answers class id \"00000000-0000-0000-0000-000000000000\", but the wlan role "
                       "needs \"7545FB07-0E7A-4F27-A449-872DB09C106D\""},
        BadBackend{"right_library_wrong_role", "dialup=" + Fake("fake_wlan"),
                   "--backend dialup=" + Fake("fake_wlan") +
                       ": the plugin answers class id \"7545FB07-0E7A-4F27-A449-872DB09C106D\", but the dialup role "
                       "needs \"0F376115-0CEA-44b9-A608-DBE8919A7301\""},
        BadBackend{"init_throws", "wlan=" + Fake("fake_throwing_init"),
                   "--backend wlan=" + Fake("fake_throwing_init") +
                       ": the plugin threw while it was being created: fake sibling refuses to start"}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(BackendOption, MalformedOptionsAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--backend", "wifi=" + Fake("fake_wlan")},
       "unknown back-end role 'wifi' in --backend (expected dialup, wlan, ndis, devicemgr, sim or netinfo)"},
      {{"--backend", "wlan"}, "--backend needs ROLE=PATH, not 'wlan'"},
      {{"--backend", "wlan="}, "--backend wlan= needs the path of a library"},
      {{"--backend", "wlan=a.so", "--backend=wlan=b.so"}, "--backend wlan= is given twice"},
      {{"--backend"}, "--backend needs a value"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"identity"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = Host(args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_EQ(run.err, "netconnect-host: " + c.message + "\n(see netconnect-host --help)\n");
  }
}

TEST(BackendOption, TheServiceRoutesToTheForeignBackEnd) {
  // The simulated Wi-Fi manager connects; the fake one answers false and lists its own record.
  const auto simulated = Host({"--json", "connect", "--type", "wlan"});
  ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
  EXPECT_TRUE(json::parse(simulated.out)["result"].get<bool>());

  const auto foreign = Host({"--json", "--backend", "wlan=" + Fake("fake_wlan"), "connect", "--type", "wlan"});
  ASSERT_EQ(foreign.exitCode, 1) << foreign.err;
  EXPECT_FALSE(json::parse(foreign.out)["result"].get<bool>());

  const auto listing = Host({"--json", "--backend", "wlan=" + Fake("fake_wlan"), "status"});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  std::vector<std::string> profiles;
  const json listed = json::parse(listing.out);
  for (const auto& record : listed["status"]) profiles.push_back(record["profile"]);
  EXPECT_EQ(profiles, (std::vector<std::string>{"Fake WLAN", "LTE Data"})) << "WLAN's records come from the fake";
}

// ---- --trace ----

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(TraceOption, ShowsEveryCrossingCallOnStderrAndLeavesJsonAlone) {
  const auto run = Host({"--trace", "--json", "connect", "--type", "wlan"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.OutLines().size(), 1u) << run.out;
  EXPECT_TRUE(json::parse(run.out)["result"].get<bool>());
  EXPECT_TRUE(HasLine(run.err, "trace: plugin -> wlan: Connect(param=block, type=1) = true")) << run.err;
  // The service's registration with every back-end and the device manager, and its leaving.
  for (const char* line : {"trace: plugin -> dialup: RegisterNetConnectEvent(sink#1)",
                           "trace: plugin -> devicemgr: RegisterDeviceMgrEvent(listener#1)",
                           "trace: plugin -> ndis: UnRegisterNetConnectEvent(sink#1)"}) {
    EXPECT_TRUE(HasLine(run.err, line)) << line << "\n" << run.err;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_EQ(run.err.compare(start, 7, "trace: "), 0) << run.err.substr(start, end - start);
  }
}

TEST(TraceOption, TracesForeignBackEndsAndExceptionsToo) {
  const auto foreign = Host({"--trace", "--backend", "wlan=" + Fake("fake_wlan"), "status"});
  ASSERT_EQ(foreign.exitCode, 0) << foreign.err;
  EXPECT_TRUE(HasLine(foreign.err, "trace: plugin -> wlan: GetConnectStatus() = status#2")) << foreign.err;
  EXPECT_TRUE(HasLine(foreign.err, "trace: plugin -> wlan: status#2.GetProfileName() = \"Fake WLAN\"")) << foreign.err;

  const auto faulty = Host({"--trace", "--scenario", std::string(NC_TEST_SCENARIO_DIR) + "/faulty-wlan.json",
                            "connect", "--type", "wlan"});
  EXPECT_EQ(faulty.exitCode, 1) << "the service catches the back-end's exception and answers false";
  EXPECT_TRUE(HasLine(faulty.err,
                      "trace: plugin -> wlan: Connect(param=block, type=1) threw: simulated failure in wlan Connect"))
      << faulty.err;
}

}  // namespace
