// How the AT modem matches a port set by hand against the names ModemManager lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "backends/modem/modem_manager_owner.h"

namespace netconnect::backends {
namespace {

// Checks SamePort, which says whether a listed port name and a port set by hand mean one device. A
// table of string pairs runs through a single parameterised body, covering bare names, whole
// paths, near misses and empty strings. A separate test makes a real symbolic link, since that
// match depends on the file system and not on the two strings alone.
struct PortCase {
  const char* name;
  std::string listed, port;
  bool same;
};

class PortMatch : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortMatch, ListedNameNamesTheDevice) {
  const PortCase& c = GetParam();
  EXPECT_EQ(SamePort(c.listed, c.port), c.same);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortMatch,
                         ::testing::Values(PortCase{"kernel_name_and_device_path", "ttyUSB2", "/dev/ttyUSB2", true},
                                           PortCase{"bare_name_both", "ttyUSB2", "ttyUSB2", true},
                                           PortCase{"whole_path_both", "/tmp/m.sock", "/tmp/m.sock", true},
                                           PortCase{"other_device", "ttyUSB2", "/dev/ttyUSB3", false},
                                           PortCase{"name_is_only_a_prefix", "ttyUSB2", "/dev/ttyUSB20", false},
                                           PortCase{"listed_path_elsewhere", "/dev/ttyUSB2", "/tmp/ttyUSB2", false},
                                           PortCase{"nothing_listed", "", "/dev/ttyUSB2", false},
                                           PortCase{"no_port", "ttyUSB2", "", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PortMatchLink, ALinkMatchesTheDeviceItPointsTo) {
  const std::string link = ::testing::TempDir() + "nc-modem-by-id-" + std::to_string(::getpid());
  // create_symlink throws when the path exists, so a leftover link of that name has to go first;
  // the process id keeps parallel runs apart.
  std::filesystem::remove(link);
  std::filesystem::create_symlink("/dev/null", link);
  EXPECT_TRUE(SamePort("null", link));
  // The link's own name contains neither word, so only its target /dev/null can decide: null
  // matches and zero does not.
  EXPECT_FALSE(SamePort("zero", link));
  std::filesystem::remove(link);
}

}  // namespace
}  // namespace netconnect::backends
