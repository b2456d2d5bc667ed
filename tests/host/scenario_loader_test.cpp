// The scenario loader: the shipped scenarios load and mean what they say, every
// key reaches its field, and bad documents are refused with a message that says
// where and what was expected.
#include "host/session/scenario_loader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/session/default_scenario.h"

namespace {

using namespace std::string_literals;

using netconnect::sim::Fault;
using Kind = netconnect::sim::TimelineEvent::Kind;

// The default scenario as it was written in code before it became a file.
netconnect::sim::Scenario ExpectedDefault() {
  // Built by hand without going through the loader, so the comparison below has an independent
  // side. A value changed in default.json has to be changed here as well.
  netconnect::sim::Scenario s;
  s.name = "default";
  // An empty list that is there, as opposed to std::nullopt, which is what a JSON null loads as.
  // The two are different scenarios and do not compare equal.
  s.dialup.status = std::vector<netconnect::sim::StatusRecord>{};
  // The last value marks the MAC as null: its text stays empty, and the flag keeps a null apart
  // from an empty string.
  s.dialup.devices = std::vector<netconnect::sim::DeviceRecord>{{"Mobile Broadband Modem", "WCDMA", "", 0, 0, true}};
  s.wlan.status = std::vector<netconnect::sim::StatusRecord>{{"Office WLAN", "Wireless Adapter", 2, 1, 78},
                                                             {"Guest WLAN", "Wireless Adapter", 0, 1, 40}};
  s.wlan.devices = std::vector<netconnect::sim::DeviceRecord>{{"Wireless Adapter", "WLAN", "00:1A:2B:3C:4D:5E", 2, 1}};
  s.ndis.status = std::vector<netconnect::sim::StatusRecord>{{"LTE Data", "NDIS Modem", 1, 2, 64}};
  s.ndis.devices = std::vector<netconnect::sim::DeviceRecord>{{"NDIS Modem", "NDIS", "02:00:4C:4F:4F:50", 1, 2}};
  s.sim.imsi = "262019876543210";
  s.netinfo.networkCode = "26201";
  // Each event holds its delay, back-end, kind, status records, message, the mark for a null
  // message and the offset from the start. The first number is a delay after the same back-end's
  // previous event, not a point in time: the wlan events fall at 100, 100 + 150 = 250 and 250 +
  // 150 = 400 ms, while the ndis event, last in the list, falls at 200 ms, between the first two.
  s.timeline = {
      {100, "wlan", Kind::State, {{"Office WLAN", "Wireless Adapter", 1, 1, 70}}, "", false, {}},
      {150, "wlan", Kind::Message, {}, "Authenticating with Office WLAN", false, {}},
      {150, "wlan", Kind::State, {{"Office WLAN", "Wireless Adapter", 2, 1, 78}}, "", false, {}},
      {200, "ndis", Kind::State, {{"LTE Data", "NDIS Modem", 2, 2, 64}}, "", false, {}},
  };
  return s;
}

// Checks the text and its meaning separately: the bytes against the file, then the loaded scenario
// against ExpectedDefault(). Editing default.json alone therefore fails here until the built-in
// text matches it again.
TEST(DefaultScenario, BuiltInTextIsTheShippedFileAndMeansTheSameAsBefore) {
  // Binary mode keeps the line ends as they are on platforms that would translate them, since the
  // comparison is byte for byte.
  std::ifstream in(std::string(NC_TEST_SCENARIO_DIR) + "/default.json", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(netconnect::host::DefaultScenarioText(), file);

  netconnect::sim::Scenario loaded = netconnect::host::DefaultScenario();
  EXPECT_FALSE(loaded.description.empty());
  // ExpectedDefault() leaves the description empty, so it is cleared before whole scenarios are
  // compared. Its wording is free as long as there is some.
  loaded.description.clear();
  EXPECT_EQ(loaded, ExpectedDefault());
}

TEST(ShippedScenarios, EveryFileLoadsUnderItsOwnName) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(NC_TEST_SCENARIO_DIR)) {
    if (entry.path().extension() != ".json") continue;
    // Adds the path to each failure reported inside this turn of the loop, which otherwise would
    // not tell the files apart.
    SCOPED_TRACE(entry.path().string());
    netconnect::sim::Scenario s;
    // The scenario is declared outside the macro because the macro puts its statement in a block
    // of its own and the checks below need the result. A file that does not load ends the test, so
    // the files after it are not looked at.
    ASSERT_NO_THROW(s = netconnect::host::LoadScenarioFile(entry.path().string()));
    // The stem is the file name without folder and extension: no-backends.json must load as
    // "no-backends". Renaming a file means renaming the scenario in it.
    EXPECT_EQ(s.name, entry.path().stem().string());
    EXPECT_FALSE(s.description.empty()) << "a shipped scenario says what it is for";
    ++count;
  }
  // Keeps the test from passing on a folder that holds no scenarios, where the loop would check
  // nothing. It is a lower bound, so new files need no change here.
  EXPECT_GE(count, 3);
}

TEST(ShippedScenarios, NoBackendsHasNoSiblingAtAll) {
  const auto s = netconnect::host::LoadScenarioFile(std::string(NC_TEST_SCENARIO_DIR) + "/no-backends.json");
  // The three back-ends share one type and fit in one list of pointers; the other siblings have
  // types of their own and are checked one by one.
  for (const auto* b : {&s.dialup, &s.wlan, &s.ndis}) EXPECT_FALSE(b->present);
  EXPECT_FALSE(s.deviceMgr.present);
  EXPECT_FALSE(s.sim.present);
  EXPECT_FALSE(s.netinfo.present);
}

// Cuts each fenced JSON block out of the format description and parses it as a whole scenario, so
// an example there has to be a complete document and not a fragment.
TEST(ShippedScenarios, ExamplesInTheFormatDescriptionLoad) {
  std::ifstream in(NC_TEST_DOCS_DIR "/scenario-format.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int examples = 0;
  // The next search starts at the beginning of the body just parsed, which is already past its own
  // opening fence, so each block is found once. A closing fence does not match, as "json" does not
  // follow it.
  for (auto start = doc.find("```json\n"); start != std::string::npos; start = doc.find("```json\n", start)) {
    // Steps over the fence itself: three backticks, "json" and the line break are 3 + 4 + 1 = 8
    // characters.
    start += 8;
    const auto end = doc.find("```", start);
    // An unclosed block would make the length below meaningless, so the test stops here.
    ASSERT_NE(end, std::string::npos);
    EXPECT_NO_THROW(netconnect::host::ParseScenario(doc.substr(start, end - start), "scenario-format.md"));
    ++examples;
  }
  // A description that cannot be opened reads as empty text and would otherwise pass with no
  // example tried.
  EXPECT_GE(examples, 1);
}

// Most values here differ from the defaults, so a key that is read but not stored shows up as a
// default left in its field.
TEST(ScenarioLoader, EveryKeyReachesItsField) {
  const auto s = netconnect::host::ParseScenario(R"({
    "name": "all", "description": "d",
    "dialup": {"present": false, "ready": false, "connect_result": false, "disconnect_result": false,
               "status": null, "devices": null, "faults": {"IsReady": "throw", "status.MoveNext": "garbage"}},
    "wlan": {"status": [{"profile": null, "device": "D", "state": -5, "type": 7, "signal": 2147483647}],
             "devices": [{"device": "W", "device_type": "T", "mac": null, "state": 3, "type": -2147483648}],
             "faults": {"devices.GetMac": "fail", "Connect": "none"}},
    "devicemgr": {"present": false, "faults": {"UnRegisterDeviceMgrEvent": "throw"}},
    "sim": {"present": false, "imsi": "12345678901234567890123", "faults": {"GetIMSI": "garbage"}},
    "netinfo": {"present": true, "network_code": "1234567", "faults": {"GetRegisteredNetwork": "fail"}},
    "timeline": [{"backend": "dialup", "message": null}, {"delay_ms": 5, "backend": "ndis", "state": []}]
  })",
                                                 "all.json");
  EXPECT_EQ(s.name, "all");
  EXPECT_EQ(s.description, "d");
  EXPECT_FALSE(s.dialup.present);
  EXPECT_FALSE(s.dialup.ready);
  EXPECT_FALSE(s.dialup.connectResult);
  EXPECT_FALSE(s.dialup.disconnectResult);
  EXPECT_FALSE(s.dialup.status.has_value());
  EXPECT_FALSE(s.dialup.devices.has_value());
  // Faults are kept under the operation's name as written; a prefix such as "status." tells the
  // calls on a result set from those on the back-end itself.
  EXPECT_EQ(s.dialup.faults,
            (netconnect::sim::FaultMap{{"IsReady", Fault::Throw}, {"status.MoveNext", Fault::Garbage}}));

  ASSERT_TRUE(s.wlan.status && s.wlan.status->size() == 1);
  // The two flags at the end say which texts were null: the profile was, so it is empty and marked
  // true, while the device "D" is marked false. The signal is the largest number accepted; the bad
  // cases below refuse 2147483648, one more.
  EXPECT_EQ(s.wlan.status->front().Record(), (netconnect::sim::StatusRecord{"", "D", -5, 7, 2147483647, true, false}));
  ASSERT_TRUE(s.wlan.devices && s.wlan.devices->size() == 1);
  // The type is the smallest number accepted, the other end of the range, and the null MAC again
  // becomes empty text with its mark set.
  EXPECT_EQ(s.wlan.devices->front().Record(), (netconnect::sim::DeviceRecord{"W", "T", "", 3, INT32_MIN, true}));
  // A fault of "none" is kept as an entry of its own rather than left out, so a scenario that
  // names it differs from one that does not.
  EXPECT_EQ(s.wlan.faults, (netconnect::sim::FaultMap{{"devices.GetMac", Fault::Fail}, {"Connect", Fault::None}}));
  EXPECT_EQ(s.ndis, netconnect::sim::BackendScenario{}) << "an absent section keeps every default";

  EXPECT_FALSE(s.deviceMgr.present);
  EXPECT_EQ(s.deviceMgr.faults.at("UnRegisterDeviceMgrEvent"), Fault::Throw);
  EXPECT_FALSE(s.sim.present);
  // These are 23 characters, the longest IMSI accepted; the bad cases refuse one of 24.
  EXPECT_EQ(s.sim.imsi, "12345678901234567890123");
  EXPECT_EQ(s.sim.faults.at("GetIMSI"), Fault::Garbage);
  EXPECT_EQ(s.netinfo.networkCode, "1234567");
  EXPECT_EQ(s.netinfo.faults.at("GetRegisteredNetwork"), Fault::Fail);

  // The first event gives no delay and gets 0, and its null message becomes empty text with the
  // mark set. The second shows that an empty "state" list is a valid event and is not taken for a
  // missing one.
  EXPECT_EQ(s.timeline.Records(),
            (std::vector<netconnect::sim::TimelineEvent>{{0, "dialup", Kind::Message, {}, "", true, {}},
                                                         {5, "ndis", Kind::State, {}, "", false, {}}}));
}

TEST(ScenarioLoader, OffsetsAndStateNamesReachTheirFields) {
  const auto s = netconnect::host::ParseScenario(R"({
    "ndis": {"state_names": {"0": "down", "-1": "unknown", "2": "up"}},
    "timeline": [{"at_ms": 0, "backend": "ndis", "message": "a"}, {"at_ms": 0, "backend": "wlan", "message": "b"},
                 {"at_ms": 2147483647, "backend": "dialup", "state": []}]
  })",
                                                 "at.json");
  // The keys are texts in JSON but numbers here, so "-1" sorts before "0" whatever the order in
  // the document.
  EXPECT_EQ(s.ndis.stateNames, (std::map<int, std::string>{{-1, "unknown"}, {0, "down"}, {2, "up"}}));
  EXPECT_TRUE(s.wlan.stateNames.empty());
  const auto events = s.timeline.Records();
  // Stops here when the count is wrong, because the lines below index into the list.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].atMs, 0);
  EXPECT_EQ(events[1].atMs, 0) << "events of one instant keep their order";
  // Offsets reach up to the largest 32-bit number, while a single delay ends at 3600000.
  EXPECT_EQ(events[2].atMs, 2147483647);
}

// The second argument is just the label for messages; the third is the name the scenario gets when
// the text holds none.
TEST(ScenarioLoader, EmptyObjectIsTheDefaultsUnderTheGivenName) {
  netconnect::sim::Scenario expected;
  expected.name = "mine";
  EXPECT_EQ(netconnect::host::ParseScenario("{}", "mine.json", "mine"), expected);
}

// One refused document. The texts point at string literals, which outlive the tests, and "what"
// also becomes the test's name further down.
struct BadCase {
  const char* what;
  const char* text;
  const char* message;  // the whole message after "bad.json"
};

// Googletest finds this overload by the argument's type and shows the case by its description;
// without it the struct would be printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BadScenario : public ::testing::TestWithParam<BadCase> {};

// One body runs for each row of kBadCases. The whole message is compared, so a change to its
// wording in the loader needs the same change in the table.
TEST_P(BadScenario, IsRefusedWithWhereAndWhat) {
  try {
    netconnect::host::ParseScenario(GetParam().text, "bad.json");
    // Reached when the document was accepted. An exception of another type is not caught below,
    // and googletest reports it as a failure too.
    FAIL() << "accepted";
  } catch (const netconnect::host::ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), std::string("bad.json") + GetParam().message);
  }
}

const BadCase kBadCases[] = {
    {"not json", "{\n  \"wlan\": {\"present\": tru}\n}",
     ":2:26: syntax error while parsing value - invalid literal; last read: '\"present\": tru}'"},
    {"empty text", "",
     ":1:1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
    {"top level not an object", "[1]", ": at the top level: expected a scenario (an object), found an array"},
    {"unknown top-level key", "{\"wlna\": {}}",
     ": at /wlna: unknown key \"wlna\" (expected \"name\", \"description\", \"dialup\", \"wlan\", \"ndis\", "
     "\"devicemgr\", \"sim\", \"netinfo\" or \"timeline\")"},
    {"unknown record key", R"({"wlan": {"status": [{"profil": "x"}]}})",
     ": at /wlan/status/0/profil: unknown key \"profil\" (expected \"profile\", \"device\", \"state\", \"type\" or "
     "\"signal\")"},
    {"key given twice", R"({"ndis": {"status": [], "devices": [{"mac": "a", "mac": null}]}})",
     ": at /ndis/devices/0/mac: key \"mac\" is given twice"},
    {"bool as text", R"({"dialup": {"ready": "yes"}})",
     ": at /dialup/ready: expected true or false, found the string \"yes\""},
    {"number as text", R"({"wlan": {"status": [{}, {"state": "2"}]}})",
     ": at /wlan/status/1/state: expected a whole number from -2147483648 to 2147483647, found the string \"2\""},
    {"fraction", R"({"wlan": {"devices": [{"type": 1.5}]}})",
     ": at /wlan/devices/0/type: expected a whole number from -2147483648 to 2147483647, found the number 1.5"},
    {"out of range", R"({"wlan": {"status": [{"signal": 2147483648}]}})",
     ": at /wlan/status/0/signal: expected a whole number from -2147483648 to 2147483647, found the number "
     "2147483648"},
    {"number beyond a double", R"({"wlan": {"status": [{}, {"signal": 1e999}]}})",
     ": at /wlan/status/1/signal: number overflow parsing '1e999'"},
    {"status neither list nor null", R"({"wlan": {"status": {}}})",
     ": at /wlan/status: expected an array of status records or null, found an object"},
    {"text expected", R"({"sim": {"imsi": 262019876543210}})",
     ": at /sim/imsi: expected a string, found the number 262019876543210"},
    {"imsi too long", R"({"sim": {"imsi": "123456789012345678901234"}})",
     ": at /sim/imsi: expected at most 23 characters (use the fault \"garbage\" for an answer without terminator), "
     "found the string \"123456789012345678901234\""},
    {"unknown operation", R"({"wlan": {"faults": {"Conect": "fail"}}})",
     ": at /wlan/faults/Conect: unknown key \"Conect\" (expected \"Connect\", \"Disconnect\", \"CancelConnect\", "
     "\"GetConnectStatus\", \"GetDeviceList\", \"RegisterNetConnectEvent\", \"UnRegisterNetConnectEvent\", "
     "\"IsReady\", \"status.Release\", \"status.MoveFirst\", \"status.MoveNext\", \"status.GetProfileName\", "
     "\"status.GetDeviceName\", \"status.GetConnectState\", \"status.GetConnectType\", \"status.GetSignalStrength\", "
     "\"devices.Release\", \"devices.MoveFirst\", \"devices.MoveNext\", \"devices.GetDeviceName\", "
     "\"devices.GetDeviceType\", \"devices.GetConnectState\", \"devices.GetConnectType\" or \"devices.GetMac\")"},
    {"operation of another sibling", R"({"sim": {"faults": {"Connect": "fail"}}})",
     R"(: at /sim/faults/Connect: unknown key "Connect" (expected "GetIMSI"))"},
    {"unknown fault", R"({"netinfo": {"faults": {"GetRegisteredNetwork": "crash"}}})",
     ": at /netinfo/faults/GetRegisteredNetwork: expected one of \"none\", \"fail\", \"throw\" or \"garbage\", found "
     "the string \"crash\""},
    {"event without back-end", R"({"timeline": [{"message": "x"}]})",
     R"(: at /timeline/0: a timeline event needs "backend" ("dialup", "wlan" or "ndis"))"},
    {"event for a sibling that reports nothing", R"({"timeline": [{"backend": "sim", "message": "x"}]})",
     R"(: at /timeline/0/backend: expected "dialup", "wlan" or "ndis", found the string "sim")"},
    {"event of both kinds",
     "{\"timeline\": [{\"backend\": \"wlan\", \"message\": \"ok\"}, {\"backend\": \"wlan\", \"state\": [], "
     "\"message\": \"x\"}]}",
     ": at /timeline/1: a timeline event needs exactly one of \"state\" (an array of status records) and "
     "\"message\""},
    {"event of no kind", R"({"timeline": [{"backend": "wlan", "delay_ms": 3}]})",
     ": at /timeline/0: a timeline event needs exactly one of \"state\" (an array of status records) and "
     "\"message\""},
    {"negative delay", R"({"timeline": [{"backend": "wlan", "delay_ms": -1, "message": "x"}]})",
     ": at /timeline/0/delay_ms: expected a whole number from 0 to 3600000, found the number -1"},
    {"both timings on one event", R"({"timeline": [{"backend": "wlan", "delay_ms": 1, "at_ms": 1, "message": "x"}]})",
     ": at /timeline/0: a timeline event has \"delay_ms\" (after its back-end's previous event) or \"at_ms\" (from "
     "the start), not both"},
    {"offsets mixed with delays",
     R"({"timeline": [{"backend": "wlan", "at_ms": 5, "message": "x"}, {"backend": "ndis", "message": "y"}]})",
     R"(: at /timeline/1: either every timeline event has "at_ms" or none has)"},
    {"delays mixed with offsets",
     R"({"timeline": [{"backend": "wlan", "message": "x"}, {"backend": "ndis", "at_ms": 0, "message": "y"}]})",
     R"(: at /timeline/1: either every timeline event has "at_ms" or none has)"},
    {"offset going back",
     R"({"timeline": [{"backend": "wlan", "at_ms": 7, "message": "x"}, {"backend": "ndis", "at_ms": 6, "message": "y"}]})",
     ": at /timeline/1/at_ms: expected an offset of at least the previous event's 7 ms (the timeline is played in "
     "its order), found the number 6"},
    {"negative offset", R"({"timeline": [{"backend": "wlan", "at_ms": -1, "message": "x"}]})",
     ": at /timeline/0/at_ms: expected a whole number from 0 to 2147483647, found the number -1"},
    {"state names not an object", R"({"ndis": {"state_names": ["up"]}})",
     ": at /ndis/state_names: expected an object of state numbers and their names, found an array"},
    {"state name keyed by a word", R"({"ndis": {"state_names": {"up": "up"}}})",
     ": at /ndis/state_names/up: a state name's key is a whole number from -2147483648 to 2147483647, not \"up\""},
    {"state name key out of range", R"({"ndis": {"state_names": {"2147483648": "up"}}})",
     ": at /ndis/state_names/2147483648: a state name's key is a whole number from -2147483648 to 2147483647, not "
     "\"2147483648\""},
    {"state named twice", R"({"ndis": {"state_names": {"2": "up", "02": "on"}}})",
     ": at /ndis/state_names/2: the state 2 is named twice"},
    {"empty state name", R"({"ndis": {"state_names": {"1": ""}}})",
     ": at /ndis/state_names/1: expected a name that is not empty, found the string \"\""},
    {"state name not a text", R"({"ndis": {"state_names": {"1": 1}}})",
     ": at /ndis/state_names/1: expected a string, found the number 1"},
    {"pointer escapes in keys", "{\"a/b~c\": 1}",
     ": at /a~1b~0c: unknown key \"a/b~c\" (expected \"name\", \"description\", \"dialup\", \"wlan\", \"ndis\", "
     "\"devicemgr\", \"sim\", \"netinfo\" or \"timeline\")"},
    {"record of an event",
     R"({"timeline": [{"backend": "wlan", "message": "a"}, {"backend": "wlan", "state": [{}, {"signal": "x"}]}]})",
     ": at /timeline/1/state/1/signal: expected a whole number from -2147483648 to 2147483647, found the string \"x\""},
    {"escaped NUL in a text", R"({"wlan": {"status": [{"profile": "a\u0000b"}]}})",
     ":1:36: \\u0000 is not allowed in a string"},
    {"array in the wrong place", R"({"wlan": {"status": [{"profile": ["x", {"y": 1}]}]}})",
     ": at /wlan/status/0/profile: expected a string or null, found an array"},
    {"trailing text", "{} x",
     ":1:4: syntax error while parsing value - invalid literal; last read: '{} x'; expected end of input"},
};

// Test names may hold just letters, digits and underscores, so other characters of the description
// are replaced: "event without back-end" becomes event_without_back_end. Two descriptions must
// still differ after that, since names have to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, BadScenario, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& param) {
                           std::string name;
                           // The cast matters for characters outside ASCII: where char is signed
                           // they are negative, and std::isalnum is undefined for such values.
                           for (const char* p = param.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(ScenarioLoader, FilesThatCannotBeReadAreNamed) {
  const std::string missing = NC_TEST_SCENARIO_DIR "/does-not-exist.json";
  try {
    netconnect::host::LoadScenarioFile(missing);
    FAIL();
  } catch (const netconnect::host::ScenarioError& e) {
    // The path is repeated just as it was passed in, not shortened or made absolute.
    EXPECT_EQ(std::string(e.what()), missing + ": cannot open the scenario file");
  }
  // On Linux a folder can be opened like a file and it is the reading that fails, so a check of
  // the opening alone would not notice it. The type of the error is checked here, not its wording.
  EXPECT_THROW(netconnect::host::LoadScenarioFile(NC_TEST_SCENARIO_DIR), netconnect::host::ScenarioError);
}

// A NUL byte ends no file: what follows it is still part of the text, and refused.
TEST(ScenarioLoader, AFileWithANulByteIsRefusedAtTheByte) {
  // TempDir() already ends in a separator, so the name is added directly.
  const std::string path = ::testing::TempDir() + "nul-scenario.json";
  {
    // The stream lives in a block of its own so that it is closed, and its data written out,
    // before the loader opens the file.
    std::ofstream out(path, std::ios::binary);
    // The s suffix keeps the full length; a plain literal turned into a string would end at the
    // NUL and leave a valid document. The part before the NUL is a complete scenario of 12
    // characters, so the NUL is at column 13, the place the message must give.
    const std::string text = "{\"name\":\"x\"}\0{\"bogus\":["s;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  try {
    netconnect::host::LoadScenarioFile(path);
    // Unlike FAIL(), this does not return from the test, so the file is still removed below.
    ADD_FAILURE() << "loaded";
  } catch (const netconnect::host::ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), path + ":1:13: a NUL byte is not allowed in the text");
  }
  std::filesystem::remove(path);
}

}  // namespace
