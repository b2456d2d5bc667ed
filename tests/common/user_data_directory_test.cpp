// The user data directory by the XDG rules, with our environment variable first.
#include <gtest/gtest.h>
#include <netconnect/contracts/common_library.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/data_dir_fixture.h"

namespace {

using netconnect::test::ScopedEnvironment;
using std::nullopt;
using Env = std::optional<std::string>;

// Checks which directory is answered for combinations of the override variable, XDG_DATA_HOME and
// HOME, and what happens at the edge of the buffer. Each table row sets all three variables, then
// compares the text from a filling call through Directory and the length from a sizing call. Rows
// without a usable HOME take their expectation from the account entry, so they hold for whichever
// user runs them. The environment belongs to the whole process, so these tests must not overlap in
// threads.
std::string PasswordHome() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Allocates one unit more than it admits to: with size 260, index 260 holds 0xBEEF and must still
// do so afterwards. Reading the text back relies on the call having written a terminator.
std::string Directory(int size = 260) {
  std::vector<unsigned short> buffer(static_cast<std::size_t>(size) + 1, 0xBEEF);
  CGlobalFunction::GetUserDataDirectory(buffer.data(), size);
  EXPECT_EQ(buffer.back(), 0xBEEF);
  return netconnect::ToUtf8(netconnect::Utf16String(buffer.data()));
}

struct DirectoryCase {
  const char* name;
  Env dataDir;
  Env xdg;
  Env home;
  std::string expected;  // "~" at the start stands for the password database's home
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class UserDataDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(UserDataDirectory, FollowsTheRules) {
  const auto& c = GetParam();
  // These three objects must outlive both calls below, since each call looks at the environment as
  // it is then.
  ScopedEnvironment dataDir(netconnect::common::kDataDirVariable, c.dataDir);
  ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
  ScopedEnvironment home("HOME", c.home);
  std::string expected = c.expected;
  if (!expected.empty() && expected[0] == '~') expected = PasswordHome() + expected.substr(1);
  EXPECT_EQ(Directory(), expected);
  // The length counts UTF-16 units, not bytes: the utf8_path row has 17 bytes but 13 units,
  // because its two umlaut-range letters take one unit each and the emoji two.
  EXPECT_EQ(CGlobalFunction::GetUserDataDirectory(nullptr, 0), static_cast<int>(netconnect::FromUtf8(expected).size()));
}

// The literals in utf8_path are split before the "e" because a hex escape takes in every hex digit
// that follows, so \x9F and "e" would otherwise merge.
INSTANTIATE_TEST_SUITE_P(
    Table, UserDataDirectory,
    ::testing::Values(
        DirectoryCase{"override_wins", "/srv/nc", "/xdg", "/home/u", "/srv/nc"},
        DirectoryCase{"override_as_it_stands", "/srv/nc/", nullopt, "/home/u", "/srv/nc/"},
        DirectoryCase{"empty_override_ignored", "", "/xdg", "/home/u", "/xdg/netconnect"},
        DirectoryCase{"xdg_data_home", nullopt, "/xdg/data", "/home/u", "/xdg/data/netconnect"},
        DirectoryCase{"relative_xdg_ignored", nullopt, "rel/data", "/home/u", "/home/u/.local/share/netconnect"},
        DirectoryCase{"empty_xdg_ignored", nullopt, "", "/home/u", "/home/u/.local/share/netconnect"},
        DirectoryCase{"home_with_slash", nullopt, nullopt, "/home/u/", "/home/u/.local/share/netconnect"},
        DirectoryCase{"no_home_uses_password_entry", nullopt, nullopt, nullopt, "~/.local/share/netconnect"},
        DirectoryCase{"empty_home_uses_password_entry", nullopt, nullopt, "", "~/.local/share/netconnect"},
        DirectoryCase{"utf8_path",
                      "/tmp/Gr\xC3\xBC\xC3\x9F"
                      "e \xF0\x9F\x98\x80",
                      nullopt, nullopt,
                      "/tmp/Gr\xC3\xBC\xC3\x9F"
                      "e \xF0\x9F\x98\x80"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UserDataDirectoryLimits, DirectoryThatDoesNotFitIsNeverCut) {
  const std::string fits = "/" + std::string(258, 'a');  // 259 units and the terminator
  // At 260 units this needs 261 with the terminator, one more than the default buffer has.
  const std::string tooLong = fits + "b";
  {
    ScopedEnvironment dataDir(netconnect::common::kDataDirVariable, fits);
    EXPECT_EQ(Directory(), fits);
  }
  ScopedEnvironment dataDir(netconnect::common::kDataDirVariable, tooLong);
  // A path that does not fit gives empty text, since a shortened one would name a different
  // directory.
  EXPECT_EQ(Directory(), "");
  // The sizing call still tells the real length, so a caller can see that 260 units of room are
  // not enough.
  EXPECT_EQ(CGlobalFunction::GetUserDataDirectory(nullptr, 0), 260);
}

}  // namespace
