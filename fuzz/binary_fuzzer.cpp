// BINARY's FromString and SetData on arbitrary bytes. Properties: an odd or
// over-long text is refused with the value kept, a bad digit leaves the value empty
// with a zeroed buffer, a good text reads back as its upper-case form; SetData takes
// up to 1023 bytes; GetData needs exactly the length.
#include <netconnect/parameter/BINARY.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/parameter_fuzz.h"

namespace {

bool AllHex(const std::string& text) {
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void CheckGetData(BINARY& value) {
  if (value.IsEmpty()) return;
  unsigned char buffer[PARAMETER::kDataSize];
  NC_FUZZ_CHECK(!value.GetData(buffer, value.GetLength() - 1));
  NC_FUZZ_CHECK(value.GetData(buffer, value.GetLength()));
  NC_FUZZ_CHECK(std::memcmp(buffer, value.GetRawData(), value.GetLength()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  BINARY value;
  NC_FUZZ_CHECK(value.FromString("C0FFEE"));
  const bool ok = value.FromString(text);
  if (size % 2 != 0 || size > BINARY::kMaxTextLength) {
    NC_FUZZ_CHECK(!ok);
    NC_FUZZ_CHECK(value.ToString() == "C0FFEE");
  } else if (!AllHex(text)) {
    NC_FUZZ_CHECK(!ok && value.IsEmpty());
    for (std::size_t i = 0; i < PARAMETER::kDataSize; ++i) NC_FUZZ_CHECK(value.GetRawData()[i] == 0);
  } else {
    NC_FUZZ_CHECK(ok);
    NC_FUZZ_CHECK(value.GetLength() == size / 2);
    std::string upper = text;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    NC_FUZZ_CHECK(value.ToString() == upper);
  }
  CheckGetData(value);

  BINARY fromData;
  NC_FUZZ_CHECK(fromData.FromString("C0FFEE"));
  const bool fits = size <= BINARY::kMaxSetDataLength;
  NC_FUZZ_CHECK(fromData.SetData(netconnect::fuzz::Bytes(text), static_cast<std::uint32_t>(size)) == fits);
  if (fits) {
    NC_FUZZ_CHECK(fromData.GetLength() == size);
    NC_FUZZ_CHECK(std::memcmp(fromData.GetRawData(), text.data(), size) == 0);
    BINARY back;
    NC_FUZZ_CHECK(back.FromString(fromData.ToString()));
    NC_FUZZ_CHECK(back.GetLength() == size && std::memcmp(back.GetRawData(), text.data(), size) == 0);
  } else {
    NC_FUZZ_CHECK(fromData.ToString() == "C0FFEE");
  }
  CheckGetData(fromData);
  return 0;
}
