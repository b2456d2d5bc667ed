// SSIDs as text: UTF-8 names shown as they are, anything else escaped byte by byte so
// it still shows and still names one network.
#include "backends/wlan_nm/ssid_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/backends/case_label.h"

namespace netconnect::test {
namespace {

struct SsidCase {
  const char* label;
  std::vector<std::uint8_t> ssid;
  std::string text;
  friend void PrintTo(const SsidCase& c, std::ostream* os) { *os << c.label; }
};

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

const SsidCase kCases[] = {
    {"plain ASCII", Bytes("HomeNet"), "HomeNet"},
    {"UTF-8 kept", Bytes("Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x93\xb6"), "Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x93\xb6"},
    {"a backslash in UTF-8 kept", Bytes("a\\b"), "a\\b"},
    {"NUL escapes the whole name", {'a', 0, '\\'}, "a\\x00\\x5c"},
    {"invalid byte", {'N', 0xff}, "N\\xff"},
    {"overlong form", {0xc0, 0xaf}, "\\xc0\\xaf"},
    {"surrogate", {0xed, 0xa0, 0x80}, R"(\xed\xa0\x80)"},
    {"cut short", {'x', 0xe2, 0x98}, "x\\xe2\\x98"},
    {"past U+10FFFF", {0xf4, 0x90, 0x80, 0x80}, R"(\xf4\x90\x80\x80)"},
    {"control character", {'a', '\n'}, "a\\x0a"},
    {"empty", {}, ""},
};

class SsidTable : public ::testing::TestWithParam<SsidCase> {};

TEST_P(SsidTable, ShowsAsExpected) { EXPECT_EQ(backends::SsidText(GetParam().ssid), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Names, SsidTable, ::testing::ValuesIn(kCases), CaseLabel{});

TEST(SsidText, DifferentBytesNeverShowAlike) {
  // 'a' then the escape's own four characters, beside 'a' then the byte they spell.
  EXPECT_NE(backends::SsidText({'a', '\\', 'x', '0', '0', 0xff}), backends::SsidText({'a', 0, 0xff}));
}

}  // namespace
}  // namespace netconnect::test
