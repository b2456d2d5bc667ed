// The library exports exactly the names in exported_symbols/*.txt: nothing missing
// (a host or sibling would fail to resolve it) and nothing extra (hidden internals
// must stay hidden, or they become part of the binary interface by accident). The
// list also writes the linker's version script, so an extra name means the script
// or the build lost its hold on the export table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/sim_platform.h"

namespace {

std::set<std::string> ExportedNames(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -DC --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[8192];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // "ADDRESS TYPE NAME"
    const auto first = text.find(' ');
    const auto second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second == std::string::npos) continue;
    // Every defined dynamic name counts: the linker's version script, written from the
    // committed list, leaves nothing else exported, so there is nothing to filter.
    names.insert(text.substr(second + 1));
  }
  pclose(pipe);
  return names;
}

std::set<std::string> ExpectedNames() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(NC_TEST_EXPORTS_DIR)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] != '#') names.insert(line);
    }
  }
  return names;
}

TEST(ExportedSymbols, LibraryExportsExactlyTheCommittedList) {
  const auto actual = ExportedNames(netconnect::test::PluginPath());
  ASSERT_FALSE(actual.empty()) << "nm found no exported names in " << netconnect::test::PluginPath();
  const auto expected = ExpectedNames();

  std::string missing;
  std::string extra;
  for (const auto& name : expected) {
    if (!actual.count(name)) missing += "  " + name + "\n";
  }
  for (const auto& name : actual) {
    if (!expected.count(name)) extra += "  " + name + "\n";
  }
  EXPECT_TRUE(missing.empty()) << "committed but not exported:\n" << missing;
  EXPECT_TRUE(extra.empty()) << "exported but not committed (add to tests/abi/exported_symbols/):\n" << extra;
}

TEST(ExportedSymbols, EntryPointsHavePlainNames) {
  const auto actual = ExportedNames(netconnect::test::PluginPath());
  EXPECT_TRUE(actual.count("CreatePlugin"));
  EXPECT_TRUE(actual.count("ReleasePlugin"));
}

}  // namespace
