// dsatutil_atoll over the shared table of bases and texts, and its corner contracts.
#include <gtest/gtest.h>
#include <netconnect/parameter/dsatutil_atoll.h>

#include <ostream>
#include <random>
#include <string>

#include "testdata/atoll_cases.h"

namespace {

const unsigned char* Text(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

class AtollTable : public ::testing::TestWithParam<netconnect::test::AtollCase> {};

}  // namespace

namespace netconnect::test {
// ctest lists the case by this, not by its bytes; it is found beside the shared table's type.
void PrintTo(const AtollCase& c, std::ostream* os) { *os << '"' << c.text << "\" base " << c.base; }
}  // namespace netconnect::test

namespace {

TEST_P(AtollTable, StoresTheExpectedResult) {
  const auto& c = GetParam();
  std::uint64_t result = 0xDEADDEADDEADDEADu;  // always overwritten, also with 0
  dsatutil_atoll(&result, Text(c.text), c.base);
  EXPECT_EQ(result, c.expected) << "text \"" << c.text << "\" base " << c.base;
}

INSTANTIATE_TEST_SUITE_P(Cases, AtollTable, ::testing::ValuesIn(netconnect::test::kAtollCases));

TEST(Atoll, NullPointersAreHarmless) {
  std::uint64_t result = 7;
  dsatutil_atoll(&result, nullptr, 10);
  EXPECT_EQ(result, 0u) << "a null text reads as the empty text";
  dsatutil_atoll(nullptr, Text("123"), 10);  // nothing to store into; must not crash
}

// Reading a text is Horner's rule modulo 2^64: appending one digit multiplies by the
// base and adds the digit, whatever came before (overflow included).
TEST(Atoll, EachDigitIsAccumulatorTimesBasePlusDigit) {
  std::mt19937_64 random(7);
  const std::string digits = "0123456789abcdefABCDEF";
  for (int round = 0; round < 20000; ++round) {
    const auto base = static_cast<std::uint32_t>(random() % 40);
    std::string text;
    const auto size = random() % 40;
    for (std::uint64_t i = 0; i < size; ++i) text += digits[random() % digits.size()];
    std::uint64_t prefix = 0;
    dsatutil_atoll(&prefix, Text(text.c_str()), base);
    const char next = digits[random() % digits.size()];
    std::uint64_t longer = 0;
    dsatutil_atoll(&longer, Text((text + next).c_str()), base);
    std::uint64_t digit = 0;
    dsatutil_atoll(&digit, Text(std::string(1, next).c_str()), 0);
    ASSERT_EQ(longer, prefix * base + digit) << text << next << " base " << base;
    // A character that is no digit ends the reading: what follows does not count.
    std::uint64_t stopped = 0;
    dsatutil_atoll(&stopped, Text((text + "x" + next).c_str()), base);
    ASSERT_EQ(stopped, prefix);
  }
}

}  // namespace
