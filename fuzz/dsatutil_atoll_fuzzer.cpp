// dsatutil_atoll on arbitrary bytes: the first byte is the base, the rest the text.
// Beside the sanitizers' checks, every input must satisfy Horner's rule modulo 2^64,
// and the shared table of cases is checked once per process.
#include <netconnect/parameter/dsatutil_atoll.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/parameter_fuzz.h"
#include "testdata/atoll_cases.h"

namespace {

bool IsDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::uint64_t Read(const std::string& text, std::uint32_t base) {
  std::uint64_t result = 0xFEEDu;
  dsatutil_atoll(&result, netconnect::fuzz::Bytes(text), base);
  return result;
}

bool CheckTable() {
  for (const auto& c : netconnect::test::kAtollCases) {
    std::uint64_t result = 1;
    dsatutil_atoll(&result, reinterpret_cast<const unsigned char*>(c.text), c.base);
    NC_FUZZ_CHECK(result == c.expected);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool tableChecked = CheckTable();
  (void)tableChecked;
  if (size == 0) return 0;
  const std::uint32_t base = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);  // c_str() ends it
  const std::uint64_t whole = Read(text, base);

  std::size_t digits = 0;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  // Only the leading run of digits counts.
  NC_FUZZ_CHECK(whole == Read(text.substr(0, digits), base));
  if (digits > 0) {
    const std::uint64_t last = Read(text.substr(digits - 1, 1), 16);
    NC_FUZZ_CHECK(whole == Read(text.substr(0, digits - 1), base) * base + last);
  } else {
    NC_FUZZ_CHECK(whole == 0);
  }
  return 0;
}
