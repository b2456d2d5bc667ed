// Every library of the back-ends stands on the contracts and the kit alone: none needs
// the plugin library it serves, by its own NEEDED entries or through another library,
// and each loads in a fresh process that has loaded nothing else.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "platform/container/elf_soname.h"
#include "tests/host/run_host.h"

namespace netconnect::test {
namespace {

constexpr const char* kPluginSoname = "libNetConnectPlugin.so.1";

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<std::string> BackendLibraries() { return Split(NC_TEST_BACKEND_LIBRARIES, ':'); }

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// readelf's NEEDED names of `path`, in order: the reference the ELF reader is held to.
std::vector<std::string> ReadelfNeeded(const std::string& path) {
  const HostResult result = RunHost("/usr/bin/readelf", {"-d", "-W", path});
  std::vector<std::string> names;
  for (const std::string& line : result.OutLines()) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    const auto open = line.find('['), close = line.rfind(']');
    if (open != std::string::npos && close > open) names.push_back(line.substr(open + 1, close - open - 1));
  }
  return names;
}

class BackendLibrary : public ::testing::TestWithParam<std::string> {};

TEST_P(BackendLibrary, NeedsNothingOfThePlugin) {
  const auto needed = netconnect::platform::ElfDynamicNames(GetParam(), DT_NEEDED);
  ASSERT_TRUE(needed) << "no dynamic section read from " << GetParam();
  EXPECT_EQ(*needed, ReadelfNeeded(GetParam()));
  EXPECT_EQ(std::count(needed->begin(), needed->end(), kPluginSoname), 0);
}

TEST_P(BackendLibrary, LoadsAloneAndBringsNoPluginAlong) {
  const HostResult loaded = RunHost(NC_TEST_DLOPEN_ALONE, {GetParam()});
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  const std::vector<std::string> objects = loaded.OutLines();
  EXPECT_TRUE(std::any_of(objects.begin(), objects.end(), [&](const std::string& o) {
    return FileName(o) == FileName(GetParam());
  })) << loaded.out;
  for (const std::string& object : objects) EXPECT_NE(FileName(object), kPluginSoname) << "pulled in by " << GetParam();
}

// ctest lists a library by its file name up to the first dot: libreal_ndis, libncmodem.
std::string LibraryLabel(const ::testing::TestParamInfo<std::string>& param) {
  std::string name = FileName(param.param);
  name = name.substr(0, name.find('.'));
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Each, BackendLibrary, ::testing::ValuesIn(BackendLibraries()), LibraryLabel);

// The reader answers as readelf on a program that does need the plugin (the host, which
// calls its exported helpers), so a pass above is no reader that never finds the name.
TEST(ElfDynamicNames, FindThePluginWhereItIsNeeded) {
  const std::string host = NC_TEST_HOST;
  const auto needed = netconnect::platform::ElfDynamicNames(host, DT_NEEDED);
  ASSERT_TRUE(needed);
  EXPECT_EQ(*needed, ReadelfNeeded(host));
  EXPECT_EQ(std::count(needed->begin(), needed->end(), kPluginSoname), 1);
  EXPECT_FALSE(netconnect::platform::ElfDynamicNames("/nonexistent/library.so", DT_NEEDED));
}

}  // namespace
}  // namespace netconnect::test
