// The data directory is normalised before any folder is made, and one that cannot
// hold the database is refused before any folder is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "platform/common/settings_report.h"
#include "tests/common/data_dir_fixture.h"
#include "tests/common/settings_helpers.h"

namespace {

namespace fs = std::filesystem;
using netconnect::test::ScopedEnvironment;
using netconnect::test::Store;
using netconnect::test::Stored;
using netconnect::test::U;

// Every path under `root`, relative to it.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    paths.insert(fs::relative(entry.path(), root).string());
  return paths;
}

struct PathCase {
  const char* name;
  const char* existing;        // a folder made under the root before the write; "" for none
  std::string dataDir;         // under the root
  std::set<std::string> tree;  // what the root holds afterwards; empty: the write is refused
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const std::string kDb = "settings.sqlite3";
const std::string k200(200, 'p');

const PathCase kPathCases[] = {
    {"DotDotAfterAMissingFolder", "", "a/nope/../x", {"a", "a/x", "a/x/" + kDb}},
    {"DotsAndRepeatedSlashes", "", "a/./b//c/", {"a", "a/b", "a/b/c", "a/b/c/" + kDb}},
    {"DotDotAfterAnExistingFolder", "a/real", "a/real/../y", {"a", "a/real", "a/y", "a/y/" + kDb}},
    {"LongerThanTheDatabaseCanOpen", "", k200 + "/" + k200 + "/" + k200, {}},
    {"APartLongerThanAFolderName", "", "ok/" + std::string(300, 'n'), {}},
};

class SettingsPath : public netconnect::test::DataDirTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SettingsPath, FoldersMadeAreExactlyThoseTheDirectoryNames) {
  const PathCase& c = GetParam();
  if (*c.existing != '\0') fs::create_directories(Root() / c.existing);
  fs::remove_all(Root() / "data");
  ScopedEnvironment env(netconnect::common::kDataDirVariable, (Root() / c.dataDir).string());
  const bool stored = Store(U(u"g"), U(u"n"), U(u"v"));
  const auto report = netconnect::common::LastSettingsReport();
  netconnect::common::CloseSettingsConnection();
  EXPECT_EQ(stored, !c.tree.empty()) << report.reason;
  if (c.tree.empty()) {
    EXPECT_FALSE(report.reason.empty());
    std::set<std::string> before;
    if (*c.existing != '\0') before = {"a", c.existing};
    EXPECT_EQ(Tree(Root()), before) << "a refused directory still made folders";
    return;
  }
  EXPECT_EQ(Tree(Root()), c.tree);
  EXPECT_EQ(Stored(U(u"g"), U(u"n")), U(u"v"));
}

INSTANTIATE_TEST_SUITE_P(Directories, SettingsPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
