// settings and convert as a user runs them: separate netconnect-host processes that
// share nothing but the data directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "tests/common/data_dir_fixture.h"

namespace {

// Runs the netconnect-host binary through the shell, one process per command, and checks exit
// codes, stdout, JSON fields and, for failures, the text on stderr. Host builds the command line
// and Shell runs it; HostErrors adds a redirect and returns the text of stderr in place of stdout.
// Steps within a test pass state on only through files in the data directory, so their order
// matters: a value must be set before a later process can get, list or unset it. Two parameterised
// suites run tables of cases, one over a damaged settings file and one over the loader's log.
struct HostRun {
  int code;
  std::string out;
};

// One shell command line; stdout captured, stderr left to the test log.
HostRun Shell(const std::string& command) {
  // popen hands the whole line to sh, so quotes and redirects inside it take effect, and callers
  // must quote arguments that contain spaces.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string out;
  char buffer[4096];
  // Output is read to its end before pclose, since a process still writing to a closed pipe would
  // get SIGPIPE. Appending by count keeps partial chunks right: 5000 bytes arrive as 4096 and then
  // 904.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code, so it has to be unpacked. An abnormal end or
  // a failed pclose becomes -1, which matches no code expected here.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// One netconnect-host process; stdout captured, stderr left to the test log.
HostRun Host(const std::string& arguments) { return Shell(std::string("'") + NC_TEST_HOST_PATH + "' " + arguments); }

class SettingsCommands : public netconnect::test::DataDirTest {};

TEST_F(SettingsCommands, ValueSetInOneProcessIsPrintedByTheNext) {
  EXPECT_EQ(Host("settings set a b c").code, 0);
  const HostRun get = Host("settings get a b");
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "c\n");
}

TEST_F(SettingsCommands, JsonCarriesEveryCharacterAndTheDataDirectory) {
  // Escaped twice: C++ turns \\\" into \", and the shell, inside double quotes, turns that into a
  // plain quote, which is what the stored value must show. The literal is split before the "e"
  // because e is a hex digit and would otherwise be taken into the \x9F escape.
  const std::string value =
      "say \\\"hi\\\" '; DROP TABLE settings; -- Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x98\x80";
  ASSERT_EQ(Host("--json settings set \"first name\" second \"" + value + "\"").code, 0);
  const HostRun get = Host("--json settings get \"first name\" second");
  ASSERT_EQ(get.code, 0);
  const auto object = nlohmann::json::parse(get.out);
  EXPECT_EQ(object["command"], "settings");
  EXPECT_EQ(object["value"],
            "say \"hi\" '; DROP TABLE settings; -- Gr\xC3\xBC\xC3\x9F"
            "e \xF0\x9F\x98\x80");
  EXPECT_EQ(object["data_dir"], DataDir().string());
}

TEST_F(SettingsCommands, RefusedStoreExitsOneAndMissingSettingPrintsNothing) {
  EXPECT_EQ(Host("settings get never set").out, "");
  WriteFile(SettingsFile(), "not a database");
  const HostRun set = Host("--json settings set a b c");
  EXPECT_EQ(set.code, 1);
  EXPECT_EQ(nlohmann::json::parse(set.out)["result"], false);
  // The refused set must leave the foreign file byte for byte as it was, not replace it with a new
  // database.
  EXPECT_EQ(ReadFile(SettingsFile()), "not a database");
}

// What a failed settings command wrote to stderr, with its exit code.
HostRun HostErrors(const std::string& arguments, const std::filesystem::path& errFile) {
  // The shell truncates the file on each run, so a test may reuse the same path without mixing
  // messages. What Shell captured from stdout is dropped here; the returned out holds stderr
  // instead.
  const HostRun run = Host(arguments + " 2>'" + errFile.string() + "'");
  return {run.code, netconnect::test::DataDirTest::ReadFile(errFile)};
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits;
// stderrHas is matched as a substring, not as the whole message.
struct FailureCase {
  const char* name;
  const char* arguments;
  int code;
  const char* stderrHas;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter; without it
// the struct would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class SettingsCommandFailure : public netconnect::test::DataDirTest,
                               public ::testing::WithParamInterface<FailureCase> {};

// Each case starts from a data directory holding a file that is no database.
TEST_P(SettingsCommandFailure, ExitCodeAndReasonTellWhatHappened) {
  WriteFile(SettingsFile(), "not a database, though it is where the database belongs");
  const HostRun run = HostErrors(GetParam().arguments, Root() / "stderr.txt");
  EXPECT_EQ(run.code, GetParam().code) << run.out;
  EXPECT_NE(run.out.find(GetParam().stderrHas), std::string::npos) << run.out;
}

// Reading, listing and unsetting exit with 4 on a damaged file, which keeps that apart from the 1
// they give for a missing setting. A set that cannot store exits with 1.
const FailureCase kFailureCases[] = {
    {"DamagedDatabaseOnGet", "settings get a b", 4, "is damaged"},
    {"DamagedDatabaseOnSet", "settings set a b c", 1, "is damaged"},
    {"DamagedDatabaseOnJsonGet", "--json settings get a b", 4, "is damaged"},
    {"DamagedDatabaseOnList", "settings list", 4, "file is not a database"},
    {"DamagedDatabaseOnUnset", "settings unset a b", 4, "file is not a database"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SettingsCommandFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsCommands, MissingSettingExitsOneAndSaysSo) {
  const HostRun text = HostErrors("settings get never set", Root() / "stderr.txt");
  EXPECT_EQ(text.code, 1);
  EXPECT_NE(text.out.find("no value is stored"), std::string::npos) << text.out;
  const HostRun json = Host("--json settings get never set");
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(nlohmann::json::parse(json.out)["found"], false);
  // Here "never" is the section, "set" the name and "now" the value, so the same get that failed
  // above must now succeed.
  ASSERT_EQ(Host("settings set never set now").code, 0);
  const HostRun found = Host("--json settings get never set");
  EXPECT_EQ(found.code, 0);
  EXPECT_EQ(nlohmann::json::parse(found.out)["found"], true);
}

TEST_F(SettingsCommands, ListShowsEverySettingOrOneSectionAndUnsetRemovesOne) {
  EXPECT_EQ(Host("-t settings list").out, "") << "no file yet: an empty list";
  // Stored out of order on purpose of the check below: b comes first here but last in the list,
  // which is sorted by section and then by name.
  for (const char* set :
       {"settings set b x 1", "settings set a \"two words\" 2", "settings set a c \"Gr\xC3\xBC\xC3\x9F\""}) {
    ASSERT_EQ(Host(set).code, 0) << set;
  }
  EXPECT_EQ(Host("-t settings list").out, "a:c:Gr\xC3\xBC\xC3\x9F\na:two words:2\nb:x:1\n");
  EXPECT_EQ(Host("-t settings list a").out, "a:c:Gr\xC3\xBC\xC3\x9F\na:two words:2\n");
  EXPECT_EQ(Host("-t settings list nothing").out, "");

  const HostRun unset = Host("--json settings unset a \"two words\"");
  EXPECT_EQ(unset.code, 0);
  EXPECT_EQ(nlohmann::json::parse(unset.out)["removed"], true);
  EXPECT_EQ(Host("-t settings list a").out, "a:c:Gr\xC3\xBC\xC3\x9F\n");
  EXPECT_EQ(Host("settings get a \"two words\"").code, 1) << "what was unset is gone for get too";

  // The second unset finds nothing, and the whole of stderr is compared, so an extra line of
  // output would fail the test as well.
  const HostRun again = HostErrors("settings unset a \"two words\"", Root() / "stderr.txt");
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.out, "netconnect-host: settings unset: no value is stored under 'a' 'two words'\n");
  EXPECT_EQ(Host("settings unset a \"two words\" 2>/dev/null").out, "") << "nothing on stdout";
}

TEST_F(SettingsCommands, RefusedStoreSaysWhy) {
  // With a regular file at the directory's path, no settings file can be created beneath it.
  WriteFile(DataDir(), "a file where the data directory belongs");
  const HostRun set = HostErrors("settings set a b c", Root() / "stderr.txt");
  EXPECT_EQ(set.code, 1);
  EXPECT_NE(set.out.find("is not a folder"), std::string::npos) << set.out;
}

// Exit code 2 stands for a malformed command line, apart from 1 and 4. Besides missing arguments
// and an unknown subcommand, it covers hex that is not whole bytes (d6d has three digits) and a
// zero byte.
TEST_F(SettingsCommands, BadUsageExitsTwo) {
  EXPECT_EQ(Host("settings 2>/dev/null").code, 2);
  EXPECT_EQ(Host("settings get a 2>/dev/null").code, 2);
  EXPECT_EQ(Host("settings set a b 2>/dev/null").code, 2);
  EXPECT_EQ(Host("settings remove a b 2>/dev/null").code, 2);
  EXPECT_EQ(Host("convert x 2>/dev/null").code, 2);
  EXPECT_EQ(Host("convert --selector 936 --hex d6d 2>/dev/null").code, 2);
  EXPECT_EQ(Host("convert --selector 936 --hex 00 2>/dev/null").code, 2);
}

TEST_F(SettingsCommands, ConvertShowsUnitsAndTheWayBack) {
  const HostRun utf8 = Host("--json convert --selector 65001 \"a\xF0\x9F\x98\x80\"");
  ASSERT_EQ(utf8.code, 0);
  auto object = nlohmann::json::parse(utf8.out);
  // U+1F600 lies above FFFF and takes a surrogate pair: 1F600 - 10000 = F600, whose upper ten bits
  // 3D give D83D and lower ten bits 200 give DE00. With the "a" that makes three units.
  EXPECT_EQ(object["units"], "0061 D83D DE00");
  EXPECT_EQ(object["unit_count"], 3);
  EXPECT_EQ(object["round_trip"], true);

  const HostRun gbk = Host("--json convert --selector 936 --hex \"d6d0 cec4\"");
  ASSERT_EQ(gbk.code, 0);
  object = nlohmann::json::parse(gbk.out);
  // In code page 936 each of the two byte pairs is one character, so four bytes become two
  // characters, and back_hex must give the same four bytes.
  EXPECT_EQ(object["text"], "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(object["back_hex"], "d6 d0 ce c4");

  // An invalid byte comes back as something else: the round trip fails with exit code 1.
  const HostRun invalid = Host("--json convert --selector 65001 --hex 61ff62");
  // The byte ff cannot occur in UTF-8 and becomes FFFD, which encodes back as ef bf bd and not as
  // ff.
  EXPECT_EQ(invalid.code, 1);
  EXPECT_EQ(nlohmann::json::parse(invalid.out)["units"], "0061 FFFD 0062");
}

TEST_F(SettingsCommands, TourLeavesTheUsersSettingsAlone) {
  const HostRun tour = Host("tour");
  EXPECT_EQ(tour.code, 0);
  EXPECT_NE(tour.out.find("NETCONNECT_DATA_DIR="), std::string::npos);
  // This proves something only as long as nothing earlier in the test creates the data directory.
  EXPECT_FALSE(std::filesystem::exists(DataDir())) << "the tour wrote into the data directory it was given";
}

// SQLite is loaded by the commands that open the settings file and by no other: the
// dynamic linker's own account of what it loaded (LD_DEBUG=files) tells.
struct LoadCase {
  const char* name;
  const char* arguments;
  bool loadsSqlite;
};

class SqliteLoading : public netconnect::test::DataDirTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SqliteLoading, OnlyTheCommandsThatOpenTheSettingsFileLoadIt) {
  // The order of the redirects matters: stderr, where the loader writes its log, is first pointed
  // at the pipe, and only then is stdout discarded. The other way round both would be lost.
  const HostRun run =
      Shell(std::string("LD_DEBUG=files '") + NC_TEST_HOST_PATH + "' " + GetParam().arguments + " 2>&1 >/dev/null");
  // Guards the cases that expect no SQLite: without a loader log the search below would find
  // nothing and they would pass for the wrong reason.
  ASSERT_NE(run.out.find("libCommon"), std::string::npos) << "the loader's account is read: " << run.out;
  EXPECT_EQ(run.out.find("libsqlite3") != std::string::npos, GetParam().loadsSqlite) << run.out;
}

constexpr LoadCase kLoadCases[] = {
    {"Version", "--version", false},
    {"Status", "status", false},
    {"SettingsSet", "settings set a b c", true},
};
INSTANTIATE_TEST_SUITE_P(Commands, SqliteLoading, ::testing::ValuesIn(kLoadCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
