// Where the modem is, against the real common library in a test's own data directory:
// the environment first, else the stored setting "modem" / "port".
#include "backends/modem/modem_port.h"

#include <gtest/gtest.h>
#include <netconnect/contracts/common_library.h>
#include <netconnect/utf16_string.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/backends/case_label.h"
#include "tests/common/data_dir_fixture.h"

namespace netconnect::test {
namespace {

struct PortCase {
  const char* label;
  // An empty string is a case of its own: the variable is set but has no content, and that must
  // count as unset.
  std::optional<std::string> environment;  // nullopt: NETCONNECT_MODEM_PORT unset
  std::optional<std::string> stored;       // nullopt: no such setting
  std::string port;
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.label; }

// DataDirTest is a fixture already, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second ::testing::Test base.
class ModemPort : public DataDirTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(ModemPort, IsTheEnvironmentElseTheStoredSetting) {
  const PortCase& c = GetParam();
  // The setting is written only when the case has one, so that "no such setting" and "stored but
  // empty" are really two different states of the store.
  if (c.stored) {
    ASSERT_TRUE(
        CGlobalFunction::SetSetting(FromUtf8("modem").c_str(), FromUtf8("port").c_str(), FromUtf8(*c.stored).c_str()));
  }
  // The variable has to keep this value until ConfiguredModemPort has read it, so the guard is a
  // named object and not a temporary.
  const ScopedEnvironment environment("NETCONNECT_MODEM_PORT", c.environment);
  EXPECT_EQ(netconnect::backends::ConfiguredModemPort(), c.port);
}

// The last two cases sit on either side of the limit: a slash and 4095 letters make 4096
// characters and come back whole, while one letter more gives no port at all rather than a
// shortened path. The non-ASCII path is split after \xB6 because a hex escape takes in every hex
// digit that follows, and the d and e of "dem" are hex digits.
INSTANTIATE_TEST_SUITE_P(Table, ModemPort,
                         ::testing::Values(PortCase{"NothingSet", std::nullopt, std::nullopt, ""},
                                           PortCase{"Stored", std::nullopt, "/dev/ttyUSB2", "/dev/ttyUSB2"},
                                           PortCase{"StoredEmpty", std::nullopt, "", ""},
                                           PortCase{"StoredNotAscii", std::nullopt,
                                                    "/dev/serial/by-id/usb-M\xC3\xB6"
                                                    "dem-if02",
                                                    "/dev/serial/by-id/usb-M\xC3\xB6"
                                                    "dem-if02"},
                                           PortCase{"EnvironmentWins", "/dev/pts/7", "/dev/ttyUSB2", "/dev/pts/7"},
                                           PortCase{"EmptyEnvironmentIsUnset", "", "/dev/ttyUSB2", "/dev/ttyUSB2"},
                                           PortCase{"LongestPath", std::nullopt, "/" + std::string(4095, 'p'),
                                                    "/" + std::string(4095, 'p')},
                                           PortCase{"PastLongestPath", std::nullopt, "/" + std::string(4096, 'p'), ""}),
                         CaseLabel{});

class ModemPortStore : public DataDirTest {};

TEST_F(ModemPortStore, DamagedIsNoPort) {
  WriteFile(SettingsFile(), "not a database");
  // With the variable unset the look-up has to open the damaged store; a port in the environment
  // would hide the result.
  const ScopedEnvironment environment("NETCONNECT_MODEM_PORT", std::nullopt);
  EXPECT_EQ(netconnect::backends::ConfiguredModemPort(), "");
}

}  // namespace
}  // namespace netconnect::test
