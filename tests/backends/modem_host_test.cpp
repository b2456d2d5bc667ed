// netconnect-host --real with the AT modem on an emulated port: imsi, roaming, ready and
// status answer as the modem's script says, and a modem that fails ends in a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/backends/case_label.h"
#include "tests/backends/modem_emulator.h"
#include "tests/backends/sanitizer.h"
#include "tests/host/run_host.h"

namespace netconnect::test {
namespace {

using namespace std::chrono_literals;

// Builds the script of a modem on `network` with the SIM `imsi`. `stat` is the registration digit
// of the +CREG answer, 1 for home and 5 for roaming. AT+CEREG? answers ERROR, so the LTE
// registration adds nothing and `stat` alone decides. The #0 and #2 rules give the operator's name
// and its numeric code, and tests expect both back, as "Operator 26201" and 26201.
std::vector<ModemRule> Registered(const std::string& imsi, const std::string& network, const char* stat) {
  return {
      {"AT+CIMI", {imsi, "OK"}},
      {"AT+CPIN?", {"+CPIN: READY", "OK"}},
      {"AT+CREG?", {std::string("+CREG: 0,") + stat, "OK"}},
      {"AT+CEREG?", {"ERROR"}},
      {"AT+COPS=3,0", {"OK"}},
      {"AT+COPS=3,2", {"OK"}},
      {"AT+COPS?#0", {"+COPS: 0,0,\"Operator " + network + "\",2", "OK"}},
      {"AT+COPS?#2", {"+COPS: 0,2,\"" + network + "\",2", "OK"}},
      {"AT+CSQ", {"+CSQ: 31,99", "OK"}},
  };
}

// Runs the host against the emulated port and asks for JSON. The data directory does not exist, so
// no stored setting can take part and the environment alone names the port. `timeout` is the limit
// for one AT command, not for the whole run.
HostResult RunReal(const ModemEmulator& modem, std::vector<std::string> args,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(300)) {
  // The options go before the command, so {"imsi"} becomes --real --json imsi. `args` is a copy,
  // so the caller's vector stays as it was.
  args.insert(args.begin(), {"--real", "--json"});
  return RunHost(
      NC_TEST_HOST, args,
      {"NETCONNECT_MODEM_PORT=" + modem.Port(), "NETCONNECT_MODEM_TIMEOUT_MS=" + std::to_string(timeout.count()),
       "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"});
}

// Takes the last output line as the answer, so lines printed before it do not matter. Without
// output it gives a null value, whose fields are null too, and the caller's comparison fails
// instead of back() being called on an empty vector.
nlohmann::json Json(const HostResult& result) {
  const auto lines = result.OutLines();
  // The last argument turns exceptions off: text that is not JSON gives a discarded value rather
  // than a throw from the parser.
  return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines.back(), nullptr, false);
}

TEST(RealModemHost, ImsiIsTheModemsAnswer) {
  ModemEmulator modem({Registered("232030123456789", "23203", "1")});
  const HostResult result = RunReal(modem, {"imsi"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Json(result)["imsi"], "232030123456789");
}

// Three processes share one data directory: the first finds no port, the second stores it, the
// third finds it. As each is a process of its own, the port must have reached the disk to be seen
// by the last.
TEST(RealModemHost, ThePortComesFromTheSettingsWhenTheEnvironmentNamesNone) {
  ModemEmulator modem({Registered("262011234567890", "26201", "1")});
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/nc-modem-settings-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // An empty NETCONNECT_MODEM_PORT counts as unset, so the look-up goes on to the stored setting.
  // The same environment serves all three runs; only the content of the directory changes between
  // them.
  const std::vector<std::string> env = {std::string("NETCONNECT_DATA_DIR=") + dir,
                                        "NETCONNECT_MODEM_PORT=", "NETCONNECT_MODEM_TIMEOUT_MS=300"};
  const HostResult none = RunHost(NC_TEST_HOST, {"--real", "--json", "imsi"}, env);
  EXPECT_EQ(none.exitCode, 1) << "no port set: nothing serves the SIM role";
  EXPECT_NE(Json(none).value("reason", "").find("no modem port is set"), std::string::npos) << none.out;
  ASSERT_EQ(RunHost(NC_TEST_HOST, {"settings", "set", "modem", "port", modem.Port()}, env).exitCode, 0);
  const HostResult set = RunHost(NC_TEST_HOST, {"--real", "--json", "imsi"}, env);
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(Json(set)["imsi"], "262011234567890");
  std::filesystem::remove_all(dir);
}

struct RoamingCase {
  const char* label;
  const char* imsi;
  const char* network;
  // The registration digit for the +CREG answer, as text because Registered pastes it into the
  // line.
  const char* stat;
  bool roaming;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const RoamingCase& c, std::ostream* os) { *os << c.label; }

class RealModemRoaming : public ::testing::TestWithParam<RoamingCase> {};

// The home code is the first five digits of the IMSI, 23203 for 232030123456789, and the network
// code is what the modem gives for its operator. Both are checked beside the decision, so a right
// answer drawn from wrong codes still fails.
TEST_P(RealModemRoaming, ComparesTheSimsHomeWithTheRegisteredNetwork) {
  const auto& c = GetParam();
  ModemEmulator modem({Registered(c.imsi, c.network, c.stat)});
  const HostResult result = RunReal(modem, {"roaming"});
  ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
  EXPECT_EQ(Json(result)["roaming"], c.roaming) << result.out;
  // The codes beside the decision come from the modem too, not only from simulated plugins.
  EXPECT_EQ(Json(result)["home_code"], std::string(c.imsi).substr(0, 5)) << result.out;
  EXPECT_EQ(Json(result)["network_code"], c.network) << result.out;
}

// A recording of the modem, plain and masked, holds its SIM's and network's codes, and a
// replay decides roaming as the modem's own run did.
TEST_P(RealModemRoaming, ARecordingRoamsAsTheModemDid) {
  const auto& c = GetParam();
  ModemEmulator modem({Registered(c.imsi, c.network, c.stat)});
  char dir[] = "/tmp/nc-modem-record-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Both rounds use the same modem and the same file name, so the masked recording replaces the
  // plain one, which has been replayed by then.
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "--anonymise" : "plain");
    const std::string file = std::string(dir) + "/modem.json";
    std::vector<std::string> args = {"record", "--timeout", "1", file};
    if (masked) args.insert(args.begin() + 1, "--anonymise");
    const HostResult recorded = RunReal(modem, args);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const auto scenario = nlohmann::json::parse(ReadAll(file), nullptr, false);
    const std::string imsi = scenario["sim"]["imsi"];
    // Masking must leave these five digits alone, since they are the home code that the replay
    // compares with the network's.
    EXPECT_EQ(imsi.substr(0, 5), std::string(c.imsi).substr(0, 5));
    // One line covers both rounds: the plain recording must hold the exact IMSI, and the masked
    // one must differ from it somewhere after the fifth digit.
    EXPECT_EQ(imsi == c.imsi, !masked) << imsi;
    EXPECT_EQ(scenario["netinfo"]["network_code"], c.network);
    // The replay gets neither --real nor a modem port, so its decision can come from the recorded
    // file alone.
    const HostResult replayed = RunHost(NC_TEST_HOST, {"--json", "--scenario", file, "roaming"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err << replayed.out;
    EXPECT_EQ(Json(replayed)["roaming"], c.roaming) << replayed.out;
  }
  std::filesystem::remove_all(dir);
}

// national_pair is the case between the two clear ones: 23203 and 23207 are different networks,
// but both start with the country code 232 and the modem says 1, so no roaming is expected. In the
// roaming case the country differs, 232 against 262, and the modem says 5.
INSTANTIATE_TEST_SUITE_P(Table, RealModemRoaming,
                         ::testing::Values(RoamingCase{"home", "232030123456789", "23203", "1", false},
                                           RoamingCase{"national_pair", "232030123456789", "23207", "1", false},
                                           RoamingCase{"roaming", "232030123456789", "26201", "5", true}),
                         CaseLabel{});

TEST(RealModemHost, ReadyAndStatusFollowTheRegistration) {
  ModemEmulator modem({Registered("232030123456789", "26201", "5")});
  const HostResult ready = RunReal(modem, {"ready", "--type", "dialup"});
  EXPECT_EQ(ready.exitCode, 0) << ready.err << ready.out;
  const HostResult status = RunReal(modem, {"status"});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  // Without this flag the test would pass when no record names the modem's port, because the
  // checks in the loop would not run at all.
  bool found = false;
  // The parsed answer needs a name: looping straight over a member of the temporary that Json
  // returns would leave the loop with a dangling reference.
  const nlohmann::json answer = Json(status);
  for (const auto& record : answer["status"]) {
    if (record["device"] != modem.Port()) continue;
    found = true;
    EXPECT_EQ(record["profile"], "Operator 26201");
    EXPECT_EQ(record["state"], 3) << "registered, roaming";
    EXPECT_EQ(record["state_name"], "roaming");
    EXPECT_EQ(record["type"], 0);
    // The script reports +CSQ: 31, the top of the 0 to 31 scale, which makes 100 percent.
    EXPECT_EQ(record["signal"], 100);
  }
  EXPECT_TRUE(found) << status.out;
}

// The time a host run takes, and its result.
template <typename Run>
std::pair<std::chrono::steady_clock::duration, HostResult> Timed(Run run) {
  const auto start = std::chrono::steady_clock::now();
  HostResult result = run();
  // The elements of a braced list are evaluated from left to right, so the clock is read before
  // the result is moved. The run's output is not copied within the measured time.
  return {std::chrono::steady_clock::now() - start, std::move(result)};
}

// Against the same command with no port to wait on, run just before and just after: the
// host's own start, however loaded the machine. The few waits of 100 ms add little to it;
// the 3 s default, if the timeout were ignored, adds 3 s to each wait.
TEST(RealModemHost, AModemThatNeverAnswersEndsInFailureWithinTheTimeout) {
  // The modem is silent from the first line of the session on, so the host has to give up before
  // it gets to the command's own AT lines.
  ModemEmulator modem({{{kModemInit, {}, 0ms, ModemRule::Action::Silent}}});
  const std::vector<std::string> noPort = {"NETCONNECT_MODEM_PORT=",
                                           "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"};
  for (const auto& command :
       {std::vector<std::string>{"imsi"}, std::vector<std::string>{"ready", "--type", "dialup"}}) {
    // RunReal adds these two options itself, but the runs without a port call RunHost directly and
    // need them here to be the same command.
    std::vector<std::string> args = {"--real", "--json"};
    args.insert(args.end(), command.begin(), command.end());
    const auto before = Timed([&] { return RunHost(NC_TEST_HOST, args, noPort); });
    const auto silent = Timed([&] { return RunReal(modem, command, 100ms); });
    const auto after = Timed([&] { return RunHost(NC_TEST_HOST, args, noPort); });
    EXPECT_EQ(silent.second.exitCode, 1) << silent.second.err << silent.second.out;
    // The slower of the two runs is the baseline, so load that comes or goes during the test
    // raises the allowance instead of failing it. With 400 ms before and 600 ms after, a silent
    // run may take up to 3100 ms.
    const auto start = std::max(before.first, after.first);
    // The limit lies between the two outcomes: a few waits of 100 ms stay far below 2500 ms, while
    // a single wait of the default 3 s goes beyond it.
    EXPECT_LT(silent.first - start, 2500ms)
        << command.front() << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(silent.first).count()
        << " ms, the host's start alone " << std::chrono::duration_cast<std::chrono::milliseconds>(start).count()
        << " ms";
  }
}

TEST(RealModemHost, EveryRoleOfTheModemPassesCheck) {
  NC_SKIP_CHECK_UNDER_TSAN();
  auto rules = Registered("232030123456789", "23203", "1");
  // Registered has no rule for the dial command. With this one a dial gets a definite end, NO
  // CARRIER after 20 ms, and leaves no call up on the port that the three roles share.
  rules.push_back({"ATD*99#", {"NO CARRIER"}, 20ms});
  ModemEmulator modem({rules});
  const std::string dir = NC_TEST_SIBLING_DIR;
  const HostResult result =
      RunHost(NC_TEST_HOST,
              {"check", "--backend", "dialup=" + dir + "/libreal_modem_dialup.so", "--backend",
               "sim=" + dir + "/libreal_modem_sim.so", "--backend", "netinfo=" + dir + "/libreal_modem_netinfo.so",
               "--role", "dialup", "--role", "sim", "--role", "netinfo"},
              {"NETCONNECT_MODEM_PORT=" + modem.Port(), "NETCONNECT_MODEM_TIMEOUT_MS=300"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  // The space in front of the 0 matters: without it "10 failed" would match as well.
  EXPECT_NE(result.out.find(" 0 failed"), std::string::npos) << result.out;
}

struct WaitCase {
  const char* label;
  std::vector<ModemRule> rules;
  // Seconds, as the text of the --wait option.
  const char* wait;
  int exitCode;
  const char* outcome;
  const char* message;  // a part of the message
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.label; }

class RealModemConnectWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RealModemConnectWait, PrintsTheOutcomeOfTheDial) {
  const auto& c = GetParam();
  auto rules = c.rules;
  // The case's own rules stay in front because the first match wins; Registered fills in the rest.
  for (auto& rule : Registered("232030123456789", "23203", "1")) rules.push_back(rule);
  ModemEmulator modem({rules});
  const HostResult result = RunReal(modem, {"connect", "--type", "dialup", "--wait", c.wait});
  EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
  const nlohmann::json answer = Json(result);
  // `result` is true in the failing cases too. It says that the dial was started, and how the dial
  // ended is told by `outcome`, `message` and the exit code.
  EXPECT_EQ(answer["result"], true) << result.out;
  EXPECT_EQ(answer["outcome"], c.outcome) << result.out;
  // get<std::string> throws on a value that is not a string, so the type is asserted first and a
  // missing message ends as a plain failure.
  ASSERT_TRUE(answer["message"].is_string()) << result.out;
  EXPECT_NE(answer["message"].get<std::string>().find(c.message), std::string::npos) << result.out;
}

// The two silent cases end differently. A modem that is silent from its first line runs into the
// 300 ms command timeout, well within the 5 s wait, so the dial has failed. A modem that is silent
// only after ATD*99# still has its dial pending when the 1 s wait ends, so the outcome is "none".
// Both exit with 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RealModemConnectWait,
    ::testing::Values(
        WaitCase{"connected", {{"ATD*99#", {"CONNECT 150000000"}, 100ms}}, "5", 0, "connected", "CONNECT 150000000"},
        WaitCase{"no_carrier", {{"ATD*99#", {"NO CARRIER"}, 100ms}}, "5", 1, "failed", "NO CARRIER"},
        WaitCase{"silent_modem", {{kModemInit, {}, 0ms, ModemRule::Action::Silent}}, "5", 1, "failed", "timeout"},
        WaitCase{"no_outcome_in_time",
                 {{"ATD*99#", {}, 0ms, ModemRule::Action::Silent}},
                 "1",
                 1,
                 "none",
                 "no outcome within 1 s"}),
    CaseLabel{});

// Without --wait the command ends at once and says so; its exit aborts nothing.
TEST(RealModemHost, ConnectWithoutWaitLeavesTheDialToTheModem) {
  auto rules = Registered("232030123456789", "23203", "1");
  // The 1500 ms keep the dial pending while the host exits, which is the moment this test is
  // about. The rule goes in front so that it is matched first.
  rules.insert(rules.begin(), {"ATD*99#", {"CONNECT 150000000"}, 1500ms});
  ModemEmulator modem({rules});
  const HostResult result = RunHost(NC_TEST_HOST, {"--real", "connect", "--type", "dialup"},
                                    {"NETCONNECT_MODEM_PORT=" + modem.Port(), "NETCONNECT_MODEM_TIMEOUT_MS=300",
                                     "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("outcome arrives as events"), std::string::npos) << result.err;
  std::this_thread::sleep_for(1800ms);  // the modem's dial has ended by now
  // Whatever the host sent on its way out would stand after the dial in this list, so it is enough
  // to look at the last entry.
  const auto received = modem.Received();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), "ATD*99#") << "the host's exit sent something after the dial, which aborts it";
}

}  // namespace
}  // namespace netconnect::test
