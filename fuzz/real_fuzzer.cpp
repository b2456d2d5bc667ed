// REAL's FromString and SetData on arbitrary bytes. Properties: the reading never
// fails and agrees with strtod for text that is not hexadecimal, the length is the
// whole text's, ToString fits its work area, and the 992-digit text that GetData
// writes reads back to the same double and is written again unchanged.
#include <netconnect/parameter/REAL.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/parameter_fuzz.h"
#include "testdata/real_cases.h"

namespace {

bool Same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void CheckProperties(const std::string& text) {
  const std::size_t size = text.size();
  REAL value;
  NC_FUZZ_CHECK(value.FromString(text));
  NC_FUZZ_CHECK(value.GetLength() == size);
  NC_FUZZ_CHECK(value.IsEmpty() == (size == 0));
  // strtod also reads hexadecimal floating text, which REAL does not.
  const std::string c = text.c_str();
  if (c.find_first_of("xX") == std::string::npos && !value.IsEmpty()) {
    NC_FUZZ_CHECK(Same(value.GetFloatValue(), std::strtod(c.c_str(), nullptr)));
  }
  NC_FUZZ_CHECK(value.ToString().size() < 1000);

  if (!value.IsEmpty()) {
    unsigned char buffer[1000];
    NC_FUZZ_CHECK(value.GetData(buffer, sizeof buffer));
    const std::string full(reinterpret_cast<char*>(buffer), value.GetLength());
    NC_FUZZ_CHECK(!value.GetData(buffer, value.GetLength() - 1));
    REAL back;
    NC_FUZZ_CHECK(back.FromString(full));
    NC_FUZZ_CHECK(Same(back.GetFloatValue(), value.GetFloatValue()));
    NC_FUZZ_CHECK(back.ToString() == full);
  }

  REAL fromData;
  const std::string nulTerminated = netconnect::fuzz::WithNul(text);
  NC_FUZZ_CHECK(fromData.SetData(netconnect::fuzz::Bytes(nulTerminated), static_cast<std::uint32_t>(size)));
  NC_FUZZ_CHECK(fromData.GetLength() == c.size());
  if (!fromData.IsEmpty()) NC_FUZZ_CHECK(Same(fromData.GetFloatValue(), value.GetFloatValue()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto expect = [](const auto& c, const std::string& text) {
    REAL value;
    NC_FUZZ_CHECK(value.FromString(text));
    NC_FUZZ_CHECK(value.IsEmpty() == c.empty && Same(value.GetFloatValue(), c.number));
    NC_FUZZ_CHECK(value.GetLength() == c.length && value.ToString() == c.textOut);
  };
  return netconnect::fuzz::RunWithTable(data, size, netconnect::test::kRealCases, expect, CheckProperties);
}
