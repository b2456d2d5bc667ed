// NUMERIC's FromString and SetData on arbitrary bytes. Properties: the reading never
// fails and agrees with strtoull, the length is the whole text's, the text form reads
// back to the same number, and GetData honours its capacity.
#include <netconnect/parameter/NUMERIC.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/parameter_fuzz.h"
#include "testdata/integer_cases.h"

namespace {

void CheckProperties(const std::string& text) {
  const std::size_t size = text.size();
  NUMERIC value;
  NC_FUZZ_CHECK(value.FromString(text));
  NC_FUZZ_CHECK(value.GetLength() == size);
  NC_FUZZ_CHECK(value.IsEmpty() == (size == 0));
  // strtoull stops at the first NUL, as the reading does.
  NC_FUZZ_CHECK(value.GetNumValue() == (size == 0 ? 0 : std::strtoull(text.c_str(), nullptr, 10)));

  const std::string out = value.ToString();
  if (!value.IsEmpty()) {
    NUMERIC back;
    NC_FUZZ_CHECK(back.FromString(out));
    NC_FUZZ_CHECK(back.GetNumValue() == value.GetNumValue());
    NC_FUZZ_CHECK(back.ToString() == out);
    unsigned char buffer[32] = {};
    const auto capacity = static_cast<std::uint32_t>(out.size());
    NC_FUZZ_CHECK(!value.GetData(buffer, capacity - 1));
    NC_FUZZ_CHECK(value.GetData(buffer, capacity));
    NC_FUZZ_CHECK(std::string(reinterpret_cast<char*>(buffer), out.size()) == out);
  }

  NUMERIC fromData;
  const std::string nulTerminated = netconnect::fuzz::WithNul(text);
  NC_FUZZ_CHECK(fromData.SetData(netconnect::fuzz::Bytes(nulTerminated), static_cast<std::uint32_t>(size)));
  NC_FUZZ_CHECK(fromData.GetLength() == std::string(text.c_str()).size());
  NC_FUZZ_CHECK(fromData.GetNumValue() == value.GetNumValue());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return netconnect::fuzz::RunWithTable(data, size, netconnect::test::kNumericCases,
                                        netconnect::fuzz::ExpectIntegerCase<NUMERIC, netconnect::test::IntegerCase>,
                                        CheckProperties);
}
