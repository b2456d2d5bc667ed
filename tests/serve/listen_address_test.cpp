// --listen: which addresses serve takes, which it refuses, and the Host names it then accepts.
#include "host/serve/listen_address.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/cli/command_line.h"

namespace {

using netconnect::host::serve::ParseListenAddress;

// One row of the address table. A refused row stops after its third value, because the defaults
// cover the rest and the test reads loopback and hostNames only when accepted is true.
struct Listen {
  const char* name;
  std::string text;
  bool accepted;
  bool loopback = false;
  std::vector<std::string> hostNames = {};  // Host headers that name it on port 8080
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Listen; a failure then prints the address instead of the struct's raw bytes.
void PrintTo(const Listen& l, std::ostream* os) { *os << l.text; }

// The wildcard rows repeat one address in several spellings, so a check on the text "[::]" alone
// would not pass them. 65536 is one past the largest 16-bit port, 65535.
const Listen kListens[] = {
    {"Loopback", "127.0.0.1:8080", true, true, {"127.0.0.1:8080", "localhost:8080"}},
    {"AnyLoopbackAddress", "127.5.6.7:0", true, true, {"127.5.6.7:8080", "localhost:8080"}},
    {"Ipv6Loopback", "[::1]:8080", true, true, {"[::1]:8080", "localhost:8080"}},
    {"OtherAddress", "192.0.2.10:8080", true, false, {"192.0.2.10:8080"}},
    {"Ipv6Other", "[2001:db8::1]:8080", true, false, {"[2001:db8::1]:8080"}},
    {"Ipv4Wildcard", "0.0.0.0:8080", false},
    {"Ipv6Wildcard", "[::]:8080", false},
    {"Ipv6WildcardLongForm", "[0:0::0]:8080", false},
    {"Ipv6WildcardMappedFromIpv4", "[::ffff:0.0.0.0]:8080", false},
    {"HostName", "localhost:8080", false},
    {"NoPort", "127.0.0.1", false},
    {"EmptyPort", "127.0.0.1:", false},
    {"PortTooLarge", "127.0.0.1:65536", false},
    {"NegativePort", "127.0.0.1:-1", false},
    {"PortWithText", "127.0.0.1:80x", false},
    {"Ipv6WithoutBrackets", "::1:8080", false},
    {"Empty", "", false},
};

class ListenAddress : public ::testing::TestWithParam<Listen> {};

TEST_P(ListenAddress, IsReadOrRefused) {
  const Listen& c = GetParam();
  if (!c.accepted) {
    // Only UsageError or a type derived from it passes; another exception fails the row. The
    // return is needed because a refused text yields no object to question.
    EXPECT_THROW(ParseListenAddress(c.text), netconnect::host::UsageError);
    return;
  }
  const auto listen = ParseListenAddress(c.text);
  EXPECT_EQ(listen.Loopback(), c.loopback);
  // Each name is checked on its own and printed on failure, so one bad spelling doesn't hide the
  // others.
  for (const auto& name : c.hostNames) EXPECT_TRUE(listen.NamedBy(name, 8080)) << name;
}

// The row's name becomes the test's suffix, as in Serve/ListenAddress.IsReadOrRefused/Loopback, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Serve, ListenAddress, ::testing::ValuesIn(kListens),
                         [](const auto& p) { return std::string(p.param.name); });

// A Host header against the address serve listens on (port 8080): every spelling of the
// address names it, nothing else does.
struct Naming {
  const char* name;
  // Must be an address that ParseListenAddress takes: a throw would fail the row even where named
  // is false.
  std::string listen;
  std::string host;
  bool named;
};

void PrintTo(const Naming& n, std::ostream* os) { *os << n.listen << " named by " << n.host; }

// In Ipv6LongForm, 0:0:0:0:0:0:0:1 and ::1 are the same 128 bits, so they match although the
// strings differ. localhost counts only when the listening address is loopback, hence false for
// 192.0.2.10.
const Naming kNamings[] = {
    {"Ipv6ShortForm", "[::1]:8080", "[::1]:8080", true},
    {"Ipv6LongForm", "[::1]:8080", "[0:0:0:0:0:0:0:1]:8080", true},
    {"Ipv6StartedLongBrowserShort", "[0:0::1]:8080", "[::1]:8080", true},
    {"Ipv6UpperCaseHex", "[2001:db8::ab]:8080", "[2001:DB8::AB]:8080", true},
    {"LocalhostInAnyCase", "[::1]:8080", "LocalHost:8080", true},
    {"Ipv4", "127.0.0.1:8080", "127.0.0.1:8080", true},
    {"Ipv6WithoutBrackets", "[::1]:8080", "::1:8080", false},
    {"AnotherLoopbackAddress", "127.0.0.1:8080", "127.0.0.2:8080", false},
    {"OtherPort", "127.0.0.1:8080", "127.0.0.1:8081", false},
    {"NoPort", "127.0.0.1:8080", "127.0.0.1", false},
    {"EmptyPort", "127.0.0.1:8080", "127.0.0.1:", false},
    {"PortWithText", "127.0.0.1:8080", "127.0.0.1:8080x", false},
    {"Ipv4InBrackets", "127.0.0.1:8080", "[127.0.0.1]:8080", false},
    {"Ipv4ForIpv6Loopback", "[::1]:8080", "127.0.0.1:8080", false},
    {"LocalhostOffLoopback", "192.0.2.10:8080", "localhost:8080", false},
    {"NameResolvingHere", "127.0.0.1:8080", "rebound.example:8080", false},
    {"Empty", "127.0.0.1:8080", "", false},
};

class HostNaming : public ::testing::TestWithParam<Naming> {};

TEST_P(HostNaming, ComparesTheAddressNotItsSpelling) {
  EXPECT_EQ(ParseListenAddress(GetParam().listen).NamedBy(GetParam().host, 8080), GetParam().named);
}

INSTANTIATE_TEST_SUITE_P(Serve, HostNaming, ::testing::ValuesIn(kNamings),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
