// RANGE's FromString and SetData on arbitrary bytes. Properties: every non-empty
// text is accepted with length 8, and only the empty text throws std::out_of_range,
// leaving the value unchanged; the text form reads back to the same pair; GetData
// needs 8 bytes and the whole text.
#include <netconnect/parameter/RANGE.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz/parameter_fuzz.h"
#include "testdata/range_cases.h"

namespace {

// Reads text into a value holding (7-9); reports whether it threw out_of_range.
bool Read(RANGE& value, const std::string& text, bool viaSetData) {
  value = RangeType{7, 9};
  try {
    const bool ok = viaSetData ? value.SetData(netconnect::fuzz::Bytes(text), 0) : value.FromString(text);
    NC_FUZZ_CHECK(ok);
    return false;
  } catch (const std::out_of_range&) {
    NC_FUZZ_CHECK(value == (RangeType{7, 9}) && value.GetLength() == 8);
    return true;
  }
}

void CheckSet(RANGE& value) {
  NC_FUZZ_CHECK(value.GetLength() == 8);
  const std::string text = value.ToString();
  RANGE back;
  NC_FUZZ_CHECK(back.FromString(text));
  NC_FUZZ_CHECK(back == (RangeType{value.GetRangeBegin(), value.GetRangeEnd()}));
  NC_FUZZ_CHECK(back.ToString() == text);
  unsigned char buffer[64];
  const auto needed = static_cast<std::uint32_t>(text.size() < 8 ? 8 : text.size());
  NC_FUZZ_CHECK(!value.GetData(buffer, needed - 1));
  NC_FUZZ_CHECK(value.GetData(buffer, needed));
  NC_FUZZ_CHECK(std::memcmp(buffer, text.data(), text.size()) == 0);
}

void CheckProperties(const std::string& text) {
  RANGE value;
  NC_FUZZ_CHECK(Read(value, text, false) == text.empty());
  CheckSet(value);

  const std::string nulTerminated = netconnect::fuzz::WithNul(text);
  RANGE fromData;
  NC_FUZZ_CHECK(Read(fromData, nulTerminated, true) == (text.c_str()[0] == '\0'));
  CheckSet(fromData);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto expect = [](const auto& c, const std::string& text) {
    RANGE value;
    NC_FUZZ_CHECK(value.FromString(text));
    NC_FUZZ_CHECK(value.GetRangeBegin() == c.begin && value.GetRangeEnd() == c.end && value.GetLength() == 8);
  };
  return netconnect::fuzz::RunWithTable(data, size, netconnect::test::kRangeCases, expect, CheckProperties);
}
