// REAL builds its texts with std::to_chars (general format with a digit count); the
// form it must produce is printf's "%.Ng". This proves the two byte-identical over
// many doubles: random bit patterns, random magnitudes (subnormals included), and
// the special values. One million of them, also under AddressSanitizer, where the
// run takes about 15 s; NC_REAL_IDENTITY_COUNT sets another count.
#include <gtest/gtest.h>
#include <netconnect/parameter/REAL.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/parameter/parameter_probe.h"

namespace {

constexpr long kDefaultCount = 1000000;

long Count() {
  if (const char* text = std::getenv("NC_REAL_IDENTITY_COUNT")) return std::atol(text);
  return kDefaultCount;
}

double Generate(std::mt19937_64& random, long i) {
  static const double specials[] = {0.0,
                                    -0.0,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    -std::numeric_limits<double>::quiet_NaN(),
                                    std::bit_cast<double>(0x7FF0000000000001u),  // signalling NaN
                                    std::numeric_limits<double>::denorm_min(),
                                    -std::numeric_limits<double>::denorm_min(),
                                    std::numeric_limits<double>::min(),
                                    std::numeric_limits<double>::max(),
                                    std::bit_cast<double>(0x000FFFFFFFFFFFFFu),  // largest subnormal
                                    1e-5,
                                    1e-4,
                                    1e15,
                                    1e16,
                                    1e17};
  if (i < static_cast<long>(std::size(specials))) return specials[i];
  if (i % 2 == 0) return std::bit_cast<double>(random());
  // A uniform exponent over the whole range, subnormals and near-overflow included.
  const double mantissa = static_cast<double>(random() >> 11) * 0x1p-53;
  const double value = std::ldexp(mantissa, static_cast<int>(random() % 2100) - 1075);
  return random() % 2 ? -value : value;
}

TEST(RealTextIdentity, Matches992DigitPrintfByteForByte) {
  std::mt19937_64 random(0x5EED);
  const long count = Count();
  long mismatches = 0;
  unsigned char data[1000];
  char expected[1000];
  for (long i = 0; i < count; ++i) {
    const double number = Generate(random, i);
    const int size = std::snprintf(expected, sizeof expected, "%.992g", number);
    REAL value;
    value = number;
    const bool written = value.GetData(data, sizeof data);
    if (!written || value.GetLength() != static_cast<std::uint32_t>(size) ||
        std::memcmp(data, expected, static_cast<std::size_t>(size)) != 0) {
      if (++mismatches <= 5)
        ADD_FAILURE() << "mismatch for bits 0x" << std::hex << std::bit_cast<std::uint64_t>(number);
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::printf("REAL 992-digit text: %ld doubles, %ld mismatches\n", count, mismatches);
}

// ToString's digit count comes from the length: check every count from 1 to 992.
TEST(RealTextIdentity, MatchesPrintfAtEveryDigitCount) {
  std::mt19937_64 random(0xD161);
  const long count = Count() / 10;
  long mismatches = 0;
  char expected[1000];
  for (long i = 0; i < count; ++i) {
    const double number = Generate(random, i);
    const auto digits = static_cast<std::uint32_t>(1 + random() % 992);
    std::snprintf(expected, sizeof expected, "%.*g", static_cast<int>(digits), number);
    netconnect::test::Probe<REAL> value;
    value = number;
    value.Length() = digits;
    if (value.ToString() != expected) {
      if (++mismatches <= 5)
        ADD_FAILURE() << digits << " digits of 0x" << std::hex << std::bit_cast<std::uint64_t>(number);
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::printf("REAL ToString: %ld doubles at random digit counts, %ld mismatches\n", count, mismatches);
}

}  // namespace
