// settings and convert as a user runs them: separate netconnect-host processes that
// share nothing but the data directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/common/data_dir_fixture.h"

namespace {

struct HostRun {
  int code;
  std::string out;
};

// One netconnect-host process; stdout captured, stderr left to the test log.
HostRun Host(const std::string& arguments) {
  const std::string command = std::string("'") + NC_TEST_HOST_PATH + "' " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class SettingsCommands : public netconnect::test::DataDirTest {};

TEST_F(SettingsCommands, ValueSetInOneProcessIsPrintedByTheNext) {
  EXPECT_EQ(Host("settings set a b c").code, 0);
  const HostRun get = Host("settings get a b");
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "c\n");
}

TEST_F(SettingsCommands, JsonCarriesEveryCharacterAndTheDataDirectory) {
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

TEST_F(SettingsCommands, RefusedStoreExitsOneAndMissingSettingPrintsEmpty) {
  EXPECT_EQ(Host("settings get never set").out, "\n");
  WriteFile(SettingsFile(), "not a database");
  const HostRun set = Host("--json settings set a b c");
  EXPECT_EQ(set.code, 1);
  EXPECT_EQ(nlohmann::json::parse(set.out)["result"], false);
  EXPECT_EQ(ReadFile(SettingsFile()), "not a database");
}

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
  EXPECT_EQ(object["units"], "0061 D83D DE00");
  EXPECT_EQ(object["unit_count"], 3);
  EXPECT_EQ(object["round_trip"], true);

  const HostRun gbk = Host("--json convert --selector 936 --hex \"d6d0 cec4\"");
  ASSERT_EQ(gbk.code, 0);
  object = nlohmann::json::parse(gbk.out);
  EXPECT_EQ(object["text"], "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(object["back_hex"], "d6 d0 ce c4");

  // An invalid byte comes back as something else: the round trip fails with exit code 1.
  const HostRun invalid = Host("--json convert --selector 65001 --hex 61ff62");
  EXPECT_EQ(invalid.code, 1);
  EXPECT_EQ(nlohmann::json::parse(invalid.out)["units"], "0061 FFFD 0062");
}

TEST_F(SettingsCommands, TourLeavesTheUsersSettingsAlone) {
  const HostRun tour = Host("tour");
  EXPECT_EQ(tour.code, 0);
  EXPECT_NE(tour.out.find("NETCONNECT_DATA_DIR="), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(DataDir())) << "the tour wrote into the data directory it was given";
}

}  // namespace
