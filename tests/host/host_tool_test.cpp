// netconnect-host end to end through its real binary: what it prints, where, and
// with which exit code, for good and bad command lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/command.h"
#include "host/cli/command_fields.h"
#include "host/cli/command_model.h"
#include "tests/host/run_host.h"

namespace {

using nlohmann::json;

// Starts the tool as a process of its own and returns its exit code and both output streams. Each
// env entry has the form NAME=value.
netconnect::test::HostResult Host(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  return netconnect::test::RunHost(NC_TEST_HOST, args, env);
}

// Takes the library's name without prefix and suffix: Fake("fake_wlan") gives the fake folder
// followed by /libfake_wlan.so.
std::string Fake(const std::string& name) { return std::string(NC_TEST_FAKE_DIR) + "/lib" + name + ".so"; }

// ---- every command on the default scenario, --json ----

// Members the object must have with these values; other members may be there too.
void ExpectMembers(const json& actual, const json& expected) {
  // A failed ASSERT leaves only this helper; the test that called it goes on with its next
  // statement.
  ASSERT_TRUE(actual.is_object()) << actual.dump();
  for (const auto& [key, value] : expected.items()) {
    // The check must come before the lookup: operator[] on a const json object has undefined
    // behaviour for a key that is not there.
    ASSERT_TRUE(actual.contains(key)) << "no \"" << key << "\" in " << actual.dump();
    EXPECT_EQ(actual[key], value) << key << " in " << actual.dump();
  }
}

struct CommandCase {
  // The first word must be the command's name: the test compares it with the printed "command"
  // member, looks up the field list by it, and EveryCommandHasACase searches for it.
  std::vector<std::string> args;  // after --json
  int exitCode;
  json expected;  // members of the one object printed
};

// Prints the words of the command line for a failing case, in place of the bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class CommandOnDefaultScenario : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandOnDefaultScenario, PrintsOneJsonObjectAndItsExitCode) {
  std::vector<std::string> args = {"--json"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  // Settings go to a folder of the test's own; the user's stay untouched.
  const std::string dataDir = std::string(::testing::TempDir()) + "nchost-e2e-settings";
  // The rows share this one folder, and it may still hold values from an earlier run of the tests,
  // so a row must not count on finding it empty.
  const auto run = Host(args, {"NETCONNECT_DATA_DIR=" + dataDir});
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  const auto lines = run.OutLines();
  // This has to stop the test, because lines[0] is read below and would not exist after an empty
  // output.
  ASSERT_EQ(lines.size(), 1u) << "one object on one line:\n" << run.out << run.err;
  json object;
  ASSERT_NO_THROW(object = json::parse(lines[0])) << lines[0];
  EXPECT_EQ(object["command"], GetParam().args[0]);
  ExpectMembers(object, GetParam().expected);
  // Every member, and every member of a list's items, is a field -f help lists.
  const auto fields = netconnect::host::CommandFields(GetParam().args[0]);
  // An EXPECT and not an ASSERT, so one run reports all the fields missing from the list and not
  // just the first.
  const auto listed = [&](const std::string& key) {
    EXPECT_NE(std::find(fields.begin(), fields.end(), key), fields.end()) << key << " is missing from -f help";
  };
  for (const auto& [key, value] : object.items()) {
    // These two members are exempt from the comparison with the field list.
    if (key == "command" || key == "schema") continue;
    // For a list the key itself is not looked up, only the members of its items: for status the
    // fields are profile, device, state and so on, not "status".
    if (!value.is_array()) {
      listed(key);
      continue;
    }
    for (const auto& item : value) {
      for (const auto& member : item.items()) listed(member.key());
    }
  }
}

// Every row names its source and the plugin that reported it.
const json kDefaultStatus = json::parse(R"([
  {"profile":"Office WLAN","device":"Wireless Adapter","state":2,"state_name":"connected","type":1,"type_name":"wlan",
   "signal":78,"source":"simulated","backend":"SimWiFiManPlugin"},
  {"profile":"Guest WLAN","device":"Wireless Adapter","state":0,"state_name":"disconnected","type":1,
   "type_name":"wlan","signal":40,"source":"simulated","backend":"SimWiFiManPlugin"},
  {"profile":"LTE Data","device":"NDIS Modem","state":1,"state_name":"connecting","type":2,"type_name":"ndis",
   "signal":64,"source":"simulated","backend":"SimNdisPlugin"}])");
// As the value of a member this list is compared whole: the order of the rows and each of their
// members must match, although the object around it may hold more. The order of keys within a row
// does not matter.
const json kDefaultDevices = json::parse(R"([
  {"device":"Mobile Broadband Modem","device_type":"WCDMA","mac":"","state":0,"state_name":"disconnected","type":0,
   "type_name":"dialup","source":"simulated","backend":"SimDialUpPlugin"},
  {"device":"Wireless Adapter","device_type":"WLAN","mac":"00:1A:2B:3C:4D:5E","state":2,"state_name":"connected",
   "type":1,"type_name":"wlan","source":"simulated","backend":"SimWiFiManPlugin"},
  {"device":"NDIS Modem","device_type":"NDIS","mac":"02:00:4C:4F:4F:50","state":1,"state_name":"connecting",
   "type":2,"type_name":"ndis","source":"simulated","backend":"SimNdisPlugin"}])");

// Must stand after kDefaultStatus and kDefaultDevices, which it copies while the program's static
// objects are initialised in the order of their definition. A number without a back-end, such as
// --type 3, is a valid command line: it gives result false and exit code 1, not the 2 of a usage
// error.
const CommandCase kCommandCases[] = {
    CommandCase{{"identity"},
                0,
                {{"class_id", "84CC0B43-5AEB-4de3-9FA1-98B97D73E13E"},
                 {"name", "NetConnectPlugin"},
                 {"version", 257},
                 {"type", 1},
                 {"allow_release", true},
                 {"service_interface_id", 16385}}},
    CommandCase{{"status"}, 0, {{"status", kDefaultStatus}}},
    CommandCase{{"status", "--via-handles"}, 0, {{"status", kDefaultStatus}}},
    CommandCase{{"devices"}, 0, {{"devices", kDefaultDevices}}},
    CommandCase{{"devices", "--via-handles"}, 0, {{"devices", kDefaultDevices}}},
    CommandCase{{"connect", "--type", "wlan"}, 0, {{"type", 1}, {"type_name", "wlan"}, {"result", true}}},
    CommandCase{{"connect", "--type", "3"}, 1, {{"type", 3}, {"type_name", "none"}, {"result", false}}},
    CommandCase{{"connect", "--type", "WLAN"}, 0, {{"type", 1}, {"type_name", "wlan"}, {"result", true}}},
    CommandCase{{"ready", "--type", "Dialup-Alt"}, 0, {{"type", 4}, {"type_name", "dialup-alt"}}},
    CommandCase{{"disconnect", "--type", "ndis", "--name", "LTE Data"}, 0, {{"type", 2}, {"result", true}}},
    CommandCase{{"cancel", "--type", "dialup"}, 0, {{"operation", "cancel"}, {"result", "sent"}}},
    CommandCase{{"ready", "--type", "dialup"}, 0, {{"type", 0}, {"result", true}}},
    CommandCase{{"ready", "--type", "dialup-alt"}, 0, {{"type", 4}, {"type_name", "dialup-alt"}, {"result", true}}},
    CommandCase{{"imsi"}, 0, {{"imsi", "262019876543210"}}},
    CommandCase{{"roaming"}, 0, {{"home_code", "26201"}, {"network_code", "26201"}, {"roaming", false}}},
    CommandCase{{"features", "--feature", "Roam"}, 0, {{"features", json::parse(R"([{"name":"Roam"}])")}}},
    CommandCase{{"features", "--check", "Roam"}, 1, {{"feature", "Roam"}, {"enabled", false}}},
    CommandCase{{"settings", "set", "e2e", "key", "v\u00e4lue"}, 0, {{"value", "v\u00e4lue"}, {"result", true}}},
    CommandCase{{"convert", "--selector", "65001", "abc"},
                0,
                {{"units", "0061 0062 0063"}, {"back", "abc"}, {"round_trip", true}}},
    CommandCase{{"param", "real", "1.5"}, 0, {{"type", "real"}, {"read", true}, {"text", "1.5"}}},
    CommandCase{{"param", "range", ""}, 1, {{"type", "range"}, {"read", false}, {"empty", true}}},
};

// GoogleTest accepts only letters, digits and underscores in a case name, and no name twice.
// {"connect", "--type", "wlan"} becomes connect___type_wlan_. Two rows that differ only in
// punctuation would get the same name and need another way to tell them apart.
INSTANTIATE_TEST_SUITE_P(Commands, CommandOnDefaultScenario, ::testing::ValuesIn(kCommandCases), [](const auto& test) {
  std::string name;
  for (const auto& word : test.param.args) {
    // The cast is needed because a char may be signed, and isalnum has undefined behaviour for
    // negative values other than EOF, such as the bytes of a non-ASCII letter.
    for (char c : word) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    name += '_';
  }
  return name;
});

// Fails as soon as the command table gains a command that has neither a row above nor a place in
// the list of exceptions here.
TEST(CommandOnDefaultScenario, EveryCommandHasACase) {
  for (const auto& command : netconnect::host::AllCommands()) {
    // The tour runs every other command, watch streams and help prints text; each has tests of its own below.
    // check prints one object per check and has tests of its own (tests/check); serve runs
    // until stopped (tests/serve).
    // record streams as watch does and writes a file (tests/host/record_command_test.cpp).
    if (command.name == "tour" || command.name == "watch" || command.name == "help" || command.name == "check" ||
        command.name == "serve" || command.name == "record")
      continue;
    bool found = false;
    for (const auto& c : kCommandCases) found = found || c.args[0] == command.name;
    EXPECT_TRUE(found) << "add a row for \"" << command.name << "\" to kCommandCases";
  }
}

// Two separate processes share nothing but the folder, so the value must have been written to disk
// by the first. The folder differs from the one of the table's rows, whose settings row writes
// there too.
TEST(CommandOnDefaultScenario, SettingsWrittenByOneRunAreReadByTheNext) {
  const std::string env = "NETCONNECT_DATA_DIR=" + std::string(::testing::TempDir()) + "nchost-e2e-settings-2";
  ASSERT_EQ(Host({"settings", "set", "e2e", "again", "kept"}, {env}).exitCode, 0);
  const auto run = Host({"--json", "settings", "get", "e2e", "again"}, {env});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Here settings is run with get; the row in kCommandCases covers only set.
  EXPECT_EQ(json::parse(run.out)["value"], "kept");
}

// The count applies to printed objects. Four events seen on two paths make four merged objects, or
// eight with --each-path, which is why the second case asks for 8. Both would end with the wrong
// exit code or tally if events were lost or doubled.
TEST(CommandOnDefaultScenario, WatchStreamsOneObjectPerEventOrWithEachPathPerArrival) {
  // The default scenario's four events, each by the service's callback and by the listener.
  struct Case {
    std::vector<std::string> words;
    // How many printed objects must carry each value of "via".
    std::map<std::string, std::size_t> vias;
  };
  for (const auto& c : {Case{{"--json", "watch", "--count", "4", "--timeout", "10"}, {{"callback,listener", 4}}},
                        Case{{"--json", "watch", "--each-path", "--count", "8", "--timeout", "10"},
                             {{"callback", 4}, {"listener", 4}}}}) {
    const auto run = Host(c.words);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, std::size_t> vias;
    for (const auto& line : run.OutLines()) {
      json event;
      ASSERT_NO_THROW(event = json::parse(line)) << line;
      EXPECT_EQ(event["command"], "watch");
      // A path not met before starts at zero, since the map's operator[] creates the entry.
      ++vias[event["via"].get<std::string>()];
    }
    // Whole maps are compared, so an unexpected value of "via" fails just as a wrong count does.
    EXPECT_EQ(vias, c.vias) << run.out;
  }
}

// ---- the tour ----

TEST(Tour, WalksThroughEveryCommandAndEachStepShowsItsCommandLine) {
  // The output is one stream of three kinds of object: a tour object with "step" announces a step,
  // objects of other commands are that step's results, and a tour object without "step" is the
  // summary. The loop below sorts them by those two members.
  const auto run = Host({"--json", "tour"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  long long expectedStep = 1;
  std::set<std::string> visited;
  // Stays null if no summary is printed; the comparisons after the loop then fail rather than pass
  // unnoticed.
  json summary;
  for (const auto& line : run.OutLines()) {
    json object;
    ASSERT_NO_THROW(object = json::parse(line)) << line;
    if (object["command"] == "tour" && object.contains("step")) {
      // Counts up only on announcements, so a step that is skipped, repeated or out of order shows
      // here at once.
      EXPECT_EQ(object["step"], expectedStep++);
      const std::string shown = object["command_line"];
      EXPECT_NE(shown.find("netconnect-host --json "), std::string::npos) << shown;
    } else if (object["command"] == "tour") {
      summary = object;
    } else {
      // A step's result comes after its announcement.
      ASSERT_GT(expectedStep, 1) << line;
      visited.insert(object["command"].get<std::string>());
    }
  }
  // The counter stands one past the last step seen: after five steps it is 6, and the summary must
  // say 5.
  EXPECT_EQ(summary["steps"], expectedStep - 1);
  EXPECT_EQ(summary["failed"], 0);
  // The list of exceptions is shorter than the one in EveryCommandHasACase: watch, check and
  // record have no row there but must be visited by the tour.
  for (const auto& command : netconnect::host::AllCommands()) {
    // serve runs until stopped, so the tour cannot take a step through it.
    if (command.name == "tour" || command.name == "help" || command.name == "serve") continue;
    EXPECT_TRUE(visited.count(command.name)) << "the tour never runs " << command.name;
  }
}

TEST(Tour, HandsTheRunsOptionsOnToEveryStep) {
  const auto run = Host({"--trace", "tour"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The line breaks on both sides make this match a whole line, so no other option may have
  // slipped in between --trace and the command.
  EXPECT_NE(run.out.find("\n$ netconnect-host --trace identity\n"), std::string::npos) << run.out;
  // The shown command line alone would not prove that the option took effect; a trace line on
  // stderr does.
  EXPECT_NE(run.err.find("trace: plugin -> wlan: Connect(param=block, type=1) = true\n"), std::string::npos);
  EXPECT_NE(run.out.find("Tour finished: "), std::string::npos);
}

// ---- bad input: message on stderr, nothing on stdout, the exit code of its kind ----

struct BadInput {
  const char* what;
  std::vector<std::string> args;
  int exitCode;
  // Compared exactly, including the last line break, so a second message or a stray warning fails
  // the row.
  std::string message;  // all of stderr
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.what; }

class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Standard output must stay empty, so a script that reads it never takes an error for an answer.
TEST_P(BadInputs, GetTheirMessageAndExitCode) {
  const auto run = Host(GetParam().args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_EQ(run.err, GetParam().message);
  EXPECT_EQ(run.out, "");
}

// Ends the message when the command line itself is wrong. The scenario rows exit with 2 as well
// but go without it, as do the plugin rows with exit code 3.
const std::string kUsageHint = "\n(see netconnect-host --help)\n";
// The expected message quotes the line, the column and the last text read from this file, so an
// edit to the file changes the result of its row.
const std::string kBadSyntax = std::string(NC_TEST_SOURCE_DIR) + "/fuzz/corpus/scenario/syntax-error.txt";
// Its IMSI has 24 digits, one more than the 23 the message allows. The row also passes --trace,
// and still nothing but the message may appear on stderr.
const std::string kLongImsi = std::string(NC_TEST_SOURCE_DIR) + "/fuzz/corpus/scenario/long-imsi.json";

// Suggestions ignore case: 'Wlna' is lowered and is then one swap from wlan, while 'wifi' is close
// to none of the names and gets no suggestion. The plugin rows go from a missing file, through
// missing entry points and a library already loaded as a sibling, to a plugin that answers another
// class id.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    ::testing::Values(
        BadInput{"unknown_command", {"frobnicate"}, 2, "netconnect-host: unknown command 'frobnicate'" + kUsageHint},
        BadInput{"mistyped_command",
                 {"stauts"},
                 2,
                 "netconnect-host: unknown command 'stauts' (did you mean 'status'?)" + kUsageHint},
        BadInput{"mistyped_run_option",
                 {"--jsn", "status"},
                 2,
                 "netconnect-host: unknown option --jsn (did you mean '--json'?)" + kUsageHint},
        BadInput{
            "mistyped_command_option",
            {"status", "--via-handle"},
            2,
            "netconnect-host: unknown option --via-handle for status (did you mean '--via-handles'?)" + kUsageHint},
        BadInput{"mistyped_field",
                 {"-f", "nmae", "identity"},
                 2,
                 "netconnect-host: unknown field 'nmae' (fields: class_id, name, version, type, allow_release, "
                 "last_error, service_interface_id) (did you mean 'name'?)" +
                     kUsageHint},
        BadInput{"mistyped_type",
                 {"connect", "--type", "Wlna"},
                 2,
                 "netconnect-host: unknown connection type 'Wlna' (expected dialup, wlan, ndis, dialup-alt or a "
                 "number) (did you mean 'wlan'?)" +
                     kUsageHint},
        BadInput{"mistyped_role",
                 {"--backend", "wlna=libx.so", "status"},
                 2,
                 "netconnect-host: unknown back-end role 'wlna' in --backend (expected dialup, wlan, ndis, devicemgr, "
                 "sim or netinfo) (did you mean 'wlan'?)" +
                     kUsageHint},
        BadInput{
            "mistyped_settings_verb",
            {"settings", "lst"},
            2,
            "netconnect-host: settings needs get, set, list or unset, not 'lst' (did you mean 'list'?)" + kUsageHint},
        BadInput{"field_help_of_a_command_without_fields",
                 {"-f", "help", "help"},
                 2,
                 "netconnect-host: help prints no fields to choose with -f" + kUsageHint},
        BadInput{"help_for_unknown_command",
                 {"help", "frobnicate"},
                 2,
                 "netconnect-host: unknown command 'frobnicate'" + kUsageHint},
        BadInput{"unknown_option",
                 {"identity", "--bogus"},
                 2,
                 "netconnect-host: unknown option --bogus for identity" + kUsageHint},
        BadInput{"bad_type",
                 {"connect", "--type", "wifi"},
                 2,
                 "netconnect-host: unknown connection type 'wifi' (expected dialup, wlan, ndis, dialup-alt or a "
                 "number)" +
                     kUsageHint},
        BadInput{"type_with_junk_after_a_number",
                 {"connect", "--type", "5x"},
                 2,
                 "netconnect-host: unknown connection type '5x' (expected dialup, wlan, ndis, dialup-alt or a "
                 "number)" +
                     kUsageHint},
        BadInput{"missing_type",
                 {"ready"},
                 2,
                 "netconnect-host: missing --type (dialup, wlan, ndis, dialup-alt or a number)" + kUsageHint},
        BadInput{"not_a_number",
                 {"imsi", "--length", "five"},
                 2,
                 "netconnect-host: --length needs a whole number, not 'five'" + kUsageHint},
        BadInput{"scenario_not_json",
                 {"--scenario", kBadSyntax, "identity"},
                 2,
                 "netconnect-host: " + kBadSyntax +
                     ":2:26: syntax error while parsing value - invalid literal; last read: '\"present\": tru}'\n"},
        BadInput{"scenario_value_out_of_range",
                 {"--trace", "--scenario", kLongImsi, "identity"},
                 2,
                 "netconnect-host: " + kLongImsi +
                     ": at /sim/imsi: expected at most 23 characters (use the fault \"garbage\" for an answer "
                     "without terminator), found the string \"123456789012345678901234\"\n"},
        BadInput{"scenario_missing",
                 {"--scenario", "/nonexistent/my.json", "identity"},
                 2,
                 "netconnect-host: /nonexistent/my.json: cannot open the scenario file\n"},
        BadInput{"plugin_missing",
                 {"--plugin", "/nonexistent/libNetConnectPlugin.so", "identity"},
                 3,
                 "netconnect-host: cannot load /nonexistent/libNetConnectPlugin.so: no such file\n"},
        BadInput{"plugin_without_entry_points",
                 {"--plugin", Fake("fake_no_entry_points"), "identity"},
                 3,
                 "netconnect-host: " + Fake("fake_no_entry_points") +
                     " is not a plugin: it does not export CreatePlugin and ReleasePlugin (extern \"C\")\n"},
        BadInput{"plugin_is_a_sibling",
                 {"--plugin", std::string(NC_TEST_SIBLING_DIR) + "/libsim_wlan.so", "identity"},
                 3,
                 "netconnect-host: " + std::string(NC_TEST_SIBLING_DIR) +
                     "/libsim_wlan.so is already loaded as the wlan sibling; the plugin must be a library of its "
                     "own\n"},
        BadInput{"plugin_with_another_class_id",
                 {"--plugin", Fake("fake_wrong_class_id"), "identity"},
                 3,
                 "netconnect-host: " + Fake("fake_wrong_class_id") +
                     " answers class id \"00000000-0000-0000-0000-000000000000\", not the NetConnectPlugin's "
                     "\"84CC0B43-5AEB-4de3-9FA1-98B97D73E13E\"\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// ---- exit code 1: the answer is on stdout, and why it is no success on stderr ----

struct FalseAnswer {
  const char* what;
  std::vector<std::string> args;
  // Only a beginning, because some messages go on with text that varies: the one of watch
  // continues after "arrived in ".
  std::string message;  // the start of stderr
};

void PrintTo(const FalseAnswer& c, std::ostream* os) { *os << c.what; }

class FalseAnswers : public ::testing::TestWithParam<FalseAnswer> {};

TEST_P(FalseAnswers, ExitOneAndSayWhyOnStderr) {
  const auto run = Host(GetParam().args);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // substr cuts stderr to the length expected. A shorter stderr is taken whole and then differs,
  // so the comparison needs no check of the length first.
  EXPECT_EQ(run.err.substr(0, GetParam().message.size()), GetParam().message) << run.err;
}

// In watch_count_missed the default scenario has just four events, so 50 can never arrive. In
// json_error_object the reason on stderr becomes a JSON object too, so --json covers errors as
// well as answers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FalseAnswers,
    ::testing::Values(
        FalseAnswer{"connect_to_no_backend",
                    {"connect", "--type", "3"},
                    "netconnect-host: connect: type 3 routes to no back-end\n"},
        FalseAnswer{"convert_with_unknown_code_page",
                    {"convert", "--selector", "12", "hi"},
                    "netconnect-host: convert: code page 12 converts nothing (65001, 1252, 936, 932 or 0)\n"},
        FalseAnswer{
            "feature_not_enabled", {"features", "--check", "roam"}, "netconnect-host: features: 'roam' is not enabled"},
        FalseAnswer{"param_refused", {"param", "range", ""}, "netconnect-host: param: range refuses the text"},
        FalseAnswer{"imsi_shorter_than_asked",
                    {"imsi", "--length", "30"},
                    "netconnect-host: imsi: no IMSI: the IMSI has 15 characters, fewer than the 30 asked for\n"},
        FalseAnswer{"watch_count_missed",
                    {"watch", "--count", "50", "--timeout", "10"},
                    "netconnect-host: only 4 of 50 events arrived in "},
        FalseAnswer{"json_error_object", {"--json", "connect", "--type", "3"}, "{\"command\":\"connect\""}),
    [](const auto& test) { return std::string(test.param.what); });

// ---- -f: columns chosen, lists added up, every field, the fields listed ----

struct FieldsCase {
  const char* what;
  std::vector<std::string> args;
  // All of stdout, byte for byte, with the colons that -t puts between columns.
  std::string out;
};

void PrintTo(const FieldsCase& c, std::ostream* os) { *os << c.what; }

class FieldsOption : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(FieldsOption, PrintsTheChosenColumns) {
  const auto run = Host(GetParam().args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, GetParam().out);
}

// Columns appear in the order first named and only once: "profile" followed by "state,profile"
// gives profile and state. With "roaming,all" the roaming value still stands third, so "all"
// brings the full list in its own order. With "help" the names of the fields are printed in place
// of the command's answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldsOption,
    ::testing::Values(
        FieldsCase{"repeated_lists_add_up_once_each",
                   {"-t", "-f", "profile", "-f", "state,profile", "status"},
                   "Office WLAN:2\nGuest WLAN:0\nLTE Data:1\n"},
        FieldsCase{"all_is_every_field",
                   {"-t", "-f", "roaming,all", "roaming"},
                   "26201:26201:false:same network:SimCardPlugin:SimNetworkInfoPlugin\n"},
        FieldsCase{"help_lists_the_fields",
                   {"-f", "help", "identity"},
                   "class_id\nname\nversion\ntype\nallow_release\nlast_error\nservice_interface_id\n"},
        FieldsCase{
            "help_lists_every_event_field",
            {"-f", "help", "watch"},
            "time_ms\nvia\ncode\nevent\nstate\nstate_name\ntype\nsignal\ndevice\nprofile\nsource\nbackend\ntext\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// ---- help and the man page, from the command table ----

TEST(Help, ListsEveryCommandAndWhatEachExitCodeMeans) {
  const auto run = Host({"--help"});
  ASSERT_EQ(run.exitCode, 0);
  for (const auto& command : netconnect::host::AllCommands()) {
    // The usage must begin a line at the indent of the table. A blank after it means the text
    // follows on the same line; a line break means the title was too long and its text stands
    // below.
    EXPECT_TRUE(run.out.find("\n  " + netconnect::host::Usage(command) + " ") != std::string::npos ||
                run.out.find("\n  " + netconnect::host::Usage(command) + "\n") != std::string::npos)
        << command.name;
  }
  // These are regular expressions: " +" takes any run of blanks, so the width of the column may
  // change without breaking the test.
  for (const char* code :
       {"0 +success", "1 +the operation answered false", "2 +bad usage", "3 +load failure", "4 +an exception"}) {
    EXPECT_TRUE(std::regex_search(run.out, std::regex(std::string("\n  ") + code))) << code;
  }
  for (const char* option : {"--json", "--scenario FILE", "--backend ROLE=PATH", "--trace", "--plugin PATH"}) {
    EXPECT_NE(run.out.find("  " + std::string(option) + " "), std::string::npos) << option;
  }
}

// In each table of --help every text starts in one column: a title too long for it
// stands on a line of its own.
TEST(Help, EachTableStartsItsTextsInOneColumn) {
  const auto run = Host({"--help"});
  ASSERT_EQ(run.exitCode, 0);
  std::istringstream lines(run.out);
  std::string table;
  std::map<std::string, std::set<std::size_t>> columns;
  for (std::string line; std::getline(lines, line);) {
    // A line that is not indented is taken as the heading of the table that follows, such as
    // "commands:".
    if (!line.empty() && line[0] != ' ') table = line;
    // "  TITLE  text": the text begins after the first run of two blanks past the title.
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    // The search starts at the title, past the indent. For "  abc  text" the gap is at 5 and the
    // text at column 7, which is what goes into the set.
    const auto gap = line.find("  ", 2);
    // A title with no text beside it stands on a line of its own and says nothing about the
    // column.
    if (gap == std::string::npos) continue;
    columns[table].insert(line.find_first_not_of(' ', gap));
  }
  for (const char* name : {"commands:", "exit codes:", "environment:"}) {
    // Exactly one column also demands that the table exists: for a missing heading the map creates
    // an empty set, whose size 0 fails.
    EXPECT_EQ(columns[name].size(), 1u) << name << "\n" << run.out;
  }
}

TEST(Help, EveryCommandHasHelpWithAnExampleToTypeAgain) {
  for (const auto& command : netconnect::host::AllCommands()) {
    // Both ways of asking must give the same kind of page, so each command is run twice.
    for (const auto& args : {std::vector<std::string>{"help", command.name}, {command.name, "--help"}}) {
      const auto run = Host(args);
      EXPECT_EQ(run.exitCode, 0) << command.name;
      // rfind with position 0 looks only at the very beginning of the text, so the usage line must
      // be the first thing printed.
      EXPECT_EQ(run.out.rfind("usage: netconnect-host [OPTIONS] " + netconnect::host::Usage(command) + "\n", 0), 0u)
          << run.out;
      EXPECT_TRUE(run.out.find("Example: netconnect-host ") != std::string::npos ||
                  run.out.find("Examples: netconnect-host ") != std::string::npos)
          << command.name << ":\n"
          << run.out;
    }
  }
}

TEST(Help, ManPageIsBuiltFromTheSameTable) {
  const auto run = Host({"--man"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find(".TH NETCONNECT-HOST 1"), std::string::npos);
  for (const char* section : {".SH SYNOPSIS", ".SH OPTIONS", ".SH COMMANDS", ".SH EXIT STATUS", ".SH EXAMPLES"}) {
    EXPECT_NE(run.out.find(section), std::string::npos) << section;
  }
  for (const auto& command : netconnect::host::AllCommands()) {
    EXPECT_NE(run.out.find(".TP\n.B " + command.name), std::string::npos) << command.name;
  }
  // The page written by the build must equal what the tool prints now, byte for byte; a page left
  // over from an older command table fails here.
  EXPECT_EQ(netconnect::test::ReadAll(NC_TEST_MAN_PAGE), run.out) << "the page the build wrote is the tool's own";
}

// Runs the command through the shell and returns its standard output. Its error output is not part
// of that unless the command redirects it, and the exit status is dropped, so callers judge by the
// text alone.
std::string CommandOutput(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char chunk[4096];
  // The last chunk is usually shorter than the buffer, so just the n bytes read are appended; the
  // buffer has no terminator.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  pclose(pipe);
  return text;
}

// Needs groff and man on the machine, together with the pages the man page refers to.
TEST(Help, ManPageIsAsciiDatedAndVersionedAndGroffHasNothingToSay) {
  const std::string page = netconnect::test::ReadAll(NC_TEST_MAN_PAGE);
  // Without the cast a byte beyond ASCII could be negative where char is signed, and would pass as
  // less than 0x80.
  for (char c : page) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the page holds a byte beyond ASCII";
  // The date is the release's: that of the changelog's first entry, not the day of the build.
  const std::string changelog = netconnect::test::ReadAll(std::string(NC_TEST_SOURCE_DIR) + "/cmake/debian/changelog");
  // Takes day, month name and year from the trailer line of a changelog entry. regex_search stops
  // at the first match, and a Debian changelog has its newest entry on top.
  std::smatch trailer;
  ASSERT_TRUE(
      std::regex_search(changelog, trailer, std::regex(">  [A-Z][a-z]{2}, ([0-9]{2}) ([A-Z][a-z]{2}) ([0-9]{4}) ")));
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Each name takes three letters, so the position gives the number: "Mar" is found at 6, and 6 /
  // 3 + 1 is 3. Only a capital letter starts a name, so no match can begin in the middle of one.
  const std::size_t month = months.find(trailer[2].str()) / 3 + 1;
  // Puts the parts in the order year, month, day, with a zero before a month below 10; the day
  // already has two digits from the pattern.
  const std::string date =
      trailer[3].str() + (month < 10 ? "-0" : "-") + std::to_string(month) + "-" + trailer[1].str();
  EXPECT_NE(page.find(".TH NETCONNECT-HOST 1 \"" + date + "\""), std::string::npos) << date;
  EXPECT_NE(page.find("\"NetConnectPlugin 1."), std::string::npos) << "the version";
  for (const char* device : {"ascii", "utf8"}) {
    // -ww turns on all warnings and -z suppresses the formatted page, so with stderr joined in,
    // whatever is left to read is a complaint.
    EXPECT_EQ(CommandOutput(std::string("groff -man -T") + device + " -ww -z '" + NC_TEST_MAN_PAGE + "' 2>&1"), "")
        << device;
  }
  // SEE ALSO names pages a reader can open.
  const auto seeAlso = page.find(".SH SEE ALSO\n");
  // Must hold before the text is cut at this position: substr throws when the position is past the
  // end.
  ASSERT_NE(seeAlso, std::string::npos);
  std::istringstream refs(page.substr(seeAlso));
  int named = 0;
  for (std::string line; std::getline(refs, line);) {
    if (line.rfind(".BR ", 0) != 0) continue;
    // For ".BR foo (1)," the name runs from column 4 to the next blank, giving "foo", and the
    // section is what stands between the parentheses, "1".
    const std::string name = line.substr(4, line.find(' ', 4) - 4);
    const std::string section = line.substr(line.find('(') + 1, line.find(')') - line.find('(') - 1);
    // man -w prints the path of a page without showing it. Errors are thrown away, so empty output
    // means that the page was not found.
    std::string command = "man -w ";
    command.append(section).append(" ").append(name).append(" 2>/dev/null");
    EXPECT_NE(CommandOutput(command), "") << name << "(" << section << ")";
    ++named;
  }
  // Without this the loop could match no line at all, say after a change of the page's markup, and
  // the test would still pass.
  EXPECT_GE(named, 2);
  // Every variable the tool and its libraries read, in the page and in --help.
  const auto help = Host({"--help"}).out;
  for (const char* variable :
       {"NETCONNECT_PLUGIN", "NETCONNECT_LIB_DIR", "NETCONNECT_DATA_DIR", "XDG_DATA_HOME", "HOME", "TMPDIR",
        "NETCONNECT_MODEM_PORT", "NETCONNECT_MODEM_TIMEOUT_MS", "NETCONNECT_MODEM_DIAL_TIMEOUT_MS"}) {
    // The markup around the name means that a mere mention in running text is not enough; the
    // variable needs an entry of its own.
    EXPECT_NE(page.find(".B " + std::string(variable)), std::string::npos) << variable;
    EXPECT_NE(help.find("  " + std::string(variable)), std::string::npos) << variable;
  }
}

// ---- --backend: a library of someone else's in place of a simulated sibling ----

struct BadBackend {
  const char* what;
  // The path is repeated in the expected message, once as part of the option and in most rows
  // again as the subject of the reason.
  std::string binding;  // ROLE=PATH
  // Without the tool's name in front and the line break at the end, which the test adds.
  std::string message;  // the one line on stderr
};

void PrintTo(const BadBackend& c, std::ostream* os) { *os << c.what; }

class BadBackendLibrary : public ::testing::TestWithParam<BadBackend> {};

// The command is a wlan connect whichever role is bound. A bad ndis or dialup library is refused
// as well, so the libraries are checked before the command runs and not when a call first reaches
// them.
TEST_P(BadBackendLibrary, IsRefusedWithItsReasonAndExitCode3) {
  const auto run = Host({"--backend", GetParam().binding, "connect", "--type", "wlan"});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(run.err, "netconnect-host: " + GetParam().message + "\n");
  EXPECT_EQ(run.out, "") << "nothing is printed as a result";
}

// A name in the folder of the fakes for which the loader must find no file.
const std::string kMissing = std::string(NC_TEST_FAKE_DIR) + "/libnot_there.so";
// A file that exists but is no ELF library, so it gets past the check for a missing file and is
// refused by the system's loader, whose own words end the message.
const std::string kText = std::string(NC_TEST_SCENARIO_DIR) + "/default.json";

// The rows follow the steps of loading: the file, its format, its entry points, the created
// object, its class id, its table and its start. For right_library_wrong_role the library itself
// is in order, as other tests bind it to wlan; only the class id the dialup role needs differs.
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
        BadBackend{"malformed_table", "wlan=" + Fake("fake_wlan_malformed"),
                   "--backend wlan=" + Fake("fake_wlan_malformed") +
                       ": its back-end table is malformed: state 2 is named twice"},
        BadBackend{"init_throws", "wlan=" + Fake("fake_throwing_init"),
                   "--backend wlan=" + Fake("fake_throwing_init") +
                       ": the plugin threw while it was being created: fake sibling refuses to start"},
        // The simulated Wi-Fi manager's library, already loaded for wlan: its CreatePlugin
        // would hand out wlan's own object, and releasing it would destroy that.
        BadBackend{"library_of_another_role", "ndis=" + std::string(NC_TEST_SIBLING_DIR) + "/libsim_wlan.so",
                   "--backend ndis=" + std::string(NC_TEST_SIBLING_DIR) + "/libsim_wlan.so: " + NC_TEST_SIBLING_DIR +
                       "/libsim_wlan.so is already loaded as the wlan sibling"}),
    [](const auto& test) { return std::string(test.param.what); });

// Exit code 2 and not 3 shows that these are refused while the options are read: a.so and b.so do
// not exist as plugins here, yet the message is about the role given twice.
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
    // The option is placed after the command, where a run option is accepted just as before it.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = Host(args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_EQ(run.err, "netconnect-host: " + c.message + "\n(see netconnect-host --help)\n");
  }
}

TEST(BackendOption, TheServiceRoutesToTheForeignBackEnd) {
  // The simulated Wi-Fi manager connects; the fake one answers false and lists its own record.
  const auto simulated = Host({"--json", "connect", "--type", "wlan"});
  // Has to end the test on failure, since parsing an empty output as JSON would throw and hide
  // what stderr says.
  ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
  EXPECT_TRUE(json::parse(simulated.out)["result"].get<bool>());

  const auto foreign = Host({"--json", "--backend", "wlan=" + Fake("fake_wlan"), "connect", "--type", "wlan"});
  // Exit code 1 is the fake's own refusal: its Connect returns false. A library that failed to
  // load would give 3.
  ASSERT_EQ(foreign.exitCode, 1) << foreign.err;
  EXPECT_FALSE(json::parse(foreign.out)["result"].get<bool>());

  const auto listing = Host({"--json", "--backend", "wlan=" + Fake("fake_wlan"), "status"});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  std::vector<std::string> profiles;
  const json listed = json::parse(listing.out);
  for (const auto& record : listed["status"]) profiles.push_back(record["profile"]);
  // The one record of the fake replaces both of the simulated Wi-Fi manager's, while the ndis
  // record still comes from its simulated back-end.
  EXPECT_EQ(profiles, (std::vector<std::string>{"Fake WLAN", "LTE Data"})) << "WLAN's records come from the fake";
}

// A foreign back-end without a table shows its numbers unnamed and its refusals without
// a reason; with one, its own names and texts reach every row and answer.
TEST(BackendOption, AForeignTableNamesItsStatesAndItsReasons) {
  // A null stands for a name or reason that must not be given. The two libraries run through the
  // same checks, so the only difference expected is what the table adds.
  const struct {
    const char* library;
    json stateName;
    json reason;
  } cases[] = {
      {"fake_wlan", nullptr, nullptr},
      {"fake_wlan_described", "associated", "the wlan back-end says: the fake radio is off"},
  };
  for (const auto& c : cases) {
    const std::string backend = "wlan=" + Fake(c.library);
    const auto listing = Host({"--json", "--backend", backend, "status"});
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    // The wlan record is first because the default scenario lists no dialup status before it.
    const json row = json::parse(listing.out)["status"][0];
    EXPECT_EQ(row["profile"], "Fake WLAN") << c.library;
    // Both fakes report state 2, which the simulated back-end calls "connected". Without a table
    // the name must be null, not borrowed from there; with one it is "associated".
    EXPECT_EQ(row["state_name"], c.stateName) << c.library;
    EXPECT_EQ(row["source"], "real") << c.library;
    EXPECT_EQ(row["backend"], "FakeSibling") << c.library;
    const auto refused = Host({"--json", "--backend", backend, "connect", "--type", "wlan"});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    const json answer = json::parse(refused.out);
    // A missing "reason" is turned into null so that both cases fit one comparison. The described
    // library gets its text from the table's entry for the error code that GetLastError returns.
    EXPECT_EQ(answer.contains("reason") ? answer["reason"] : json(), c.reason) << c.library;
  }
}

// A real back-end that gives no status says why on stderr; the listing fails only when
// nothing at all answered.
TEST(BackendOption, StatusNamesTheBackEndThatDidNotAnswer) {
  // This fake returns a null status set, which is different from an empty one: it counts as no
  // answer and makes the tool ask for the reason.
  const std::string silent = "wlan=" + Fake("fake_wlan_silent");
  const std::string noBackends = std::string(NC_TEST_SCENARIO_DIR) + "/no-backends.json";
  // In the first case the ndis back-end still answers, so its row is listed and the exit code is
  // 0. In the second nobody does, and the code is 1. The message on stderr is the same in both.
  const struct {
    std::vector<std::string> scenario;
    int exitCode;
    const char* listed;
  } cases[] = {{{}, 0, "NDIS Modem"}, {{"--scenario", noBackends}, 1, "(no records)"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--backend", silent};
    // The scenario's options must go in before the command is added; for the first case the range
    // is empty and nothing is inserted.
    args.insert(args.end(), c.scenario.begin(), c.scenario.end());
    args.emplace_back("status");
    const auto run = Host(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_NE(run.err.find("netconnect-host: the wlan back-end did not answer: the fake radio is off\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find(c.listed), std::string::npos) << run.out;
  }
}

// ---- --trace ----

bool HasLine(const std::string& text, const std::string& line) {
  // The line break put in front lets the first line match as well, and those around the line
  // demand a whole one: "b" is found in "a\nb\n" but not in "ab\n".
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(TraceOption, ShowsEveryCrossingCallOnStderrAndLeavesJsonAlone) {
  const auto run = Host({"--trace", "--json", "connect", "--type", "wlan"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // With --trace on, stdout must still hold the one JSON line and nothing else, so a program can
  // go on reading it.
  ASSERT_EQ(run.OutLines().size(), 1u) << run.out;
  EXPECT_TRUE(json::parse(run.out)["result"].get<bool>());
  EXPECT_TRUE(HasLine(run.err, "trace: plugin -> wlan: Connect(param=block, type=1) = true")) << run.err;
  // The service's registration with every back-end and the device manager, and its leaving.
  for (const char* line : {"trace: plugin -> dialup: RegisterNetConnectEvent(sink#1)",
                           "trace: plugin -> devicemgr: RegisterDeviceMgrEvent(listener#1)",
                           "trace: plugin -> ndis: UnRegisterNetConnectEvent(sink#1)"}) {
    EXPECT_TRUE(HasLine(run.err, line)) << line << "\n" << run.err;
  }
  // Walks stderr line by line: start is the beginning of a line and end its line break. Each must
  // begin with the seven characters of "trace: ", so no other message may be mixed in.
  std::size_t start = 0;
  for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_EQ(run.err.compare(start, 7, "trace: "), 0) << run.err.substr(start, end - start);
  }
}

TEST(TraceOption, TracesForeignBackEndsAndExceptionsToo) {
  const auto foreign = Host({"--trace", "--backend", "wlan=" + Fake("fake_wlan"), "status"});
  ASSERT_EQ(foreign.exitCode, 0) << foreign.err;
  // The set that the back-end returns is traced too: it gets a name when it is handed out, and the
  // next check finds a call made on it under that same name.
  EXPECT_TRUE(HasLine(foreign.err, "trace: plugin -> wlan: GetConnectStatus() = status#2")) << foreign.err;
  EXPECT_TRUE(HasLine(foreign.err, "trace: plugin -> wlan: status#2.GetProfileName() = \"Fake WLAN\"")) << foreign.err;

  // An exception in a back-end ends as an ordinary refusal with exit code 1, not as the tool's own
  // code 4 for exceptions. The trace is where the original text of the exception can be seen.
  const auto faulty = Host(
      {"--trace", "--scenario", std::string(NC_TEST_SCENARIO_DIR) + "/faulty-wlan.json", "connect", "--type", "wlan"});
  EXPECT_EQ(faulty.exitCode, 1) << "the service catches the back-end's exception and answers false";
  EXPECT_TRUE(HasLine(faulty.err,
                      "trace: plugin -> wlan: Connect(param=block, type=1) threw: simulated failure in wlan Connect"))
      << faulty.err;
}

}  // namespace
