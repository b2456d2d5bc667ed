// ToVelk_wchar: the platform wide text (32 bits here) as UTF-16 units.
#include <gtest/gtest.h>
#include <netconnect/util/string_helpers.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Feeds wide strings through ToVelk_wchar and compares the resulting units one by one with a
// table. Cases builds the rows at run time because some exist only where wchar_t has 32 bits, and
// the null pointer is tested apart since a std::wstring cannot hold it.
struct WideCase {
  const char* name;
  std::wstring text;
  std::vector<unsigned short> units;
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

std::vector<unsigned short> Units(const netconnect::Utf16String& s) { return {s.begin(), s.end()}; }

class WideToUtf16 : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideToUtf16, EncodesEveryCharacter) {
  const auto& c = GetParam();
  EXPECT_EQ(Units(ToVelk_wchar(c.text.c_str())), c.units);
}

std::vector<WideCase> Cases() {
  std::vector<WideCase> cases = {
      {"empty", L"", {}},
      {"ascii", L"WLAN", {'W', 'L', 'A', 'N'}},
      {"bmp_edges", L"\u00E4\uFFFD\uE000", {0x00E4, 0xFFFD, 0xE000}},
  };
  if constexpr (sizeof(wchar_t) == 4) {
    cases.push_back({"first_astral", std::wstring(1, static_cast<wchar_t>(0x10000)), {0xD800, 0xDC00}});
    // 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten
    // bits, 0x200, give 0xDE00.
    cases.push_back(
        {"emoji_between", std::wstring{L'a', static_cast<wchar_t>(0x1F600), L'b'}, {'a', 0xD83D, 0xDE00, 'b'}});
    cases.push_back({"last_code_point", std::wstring(1, static_cast<wchar_t>(0x10FFFF)), {0xDBFF, 0xDFFF}});
    // No scalar value: replaced, so the result is always well-formed UTF-16.
    cases.push_back({"past_last_code_point", std::wstring{static_cast<wchar_t>(0x110000), L'x'}, {0xFFFD, 'x'}});
    // The two values would form a pair in UTF-16, but in 32-bit text neither is a character, so
    // they are not joined and each is replaced on its own.
    cases.push_back({"lone_high_surrogate",
                     std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
                     {0xFFFD, 0xFFFD}});
    cases.push_back({"negative_value", std::wstring{static_cast<wchar_t>(-1)}, {0xFFFD}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, WideToUtf16, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(WideToUtf16, NullGivesEmpty) { EXPECT_TRUE(ToVelk_wchar(nullptr).empty()); }

}  // namespace
