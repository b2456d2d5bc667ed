// STRING's FromString and SetData on arbitrary bytes. Properties: up to 1023 bytes
// are taken and anything longer is refused with the value kept; the text reads back
// up to its first NUL; GetData needs the length plus one and writes text and NUL;
// the bytes after the text stay zero.
#include <netconnect/parameter/STRING.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/parameter_fuzz.h"

namespace {

void CheckStored(STRING& value, const std::string& bytes) {
  NC_FUZZ_CHECK(value.GetLength() == bytes.size());
  NC_FUZZ_CHECK(value.IsEmpty() == bytes.empty());
  NC_FUZZ_CHECK(std::memcmp(value.GetRawData(), bytes.data(), bytes.size()) == 0);
  for (std::size_t i = bytes.size(); i < PARAMETER::kDataSize; ++i) NC_FUZZ_CHECK(value.GetRawData()[i] == 0);
  const std::string upToNul = bytes.c_str();
  NC_FUZZ_CHECK(value.ToString() == (bytes.empty() ? std::string() : upToNul));
  if (!bytes.empty()) {
    NC_FUZZ_CHECK(value == upToNul);
    unsigned char buffer[PARAMETER::kDataSize];
    NC_FUZZ_CHECK(!value.GetData(buffer, value.GetLength()));
    NC_FUZZ_CHECK(value.GetData(buffer, value.GetLength() + 1));
    NC_FUZZ_CHECK(std::memcmp(buffer, bytes.data(), bytes.size()) == 0 && buffer[bytes.size()] == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool fits = size <= STRING::kMaxLength;

  STRING value;
  NC_FUZZ_CHECK(value.FromString("former"));
  NC_FUZZ_CHECK(value.FromString(text) == fits);
  CheckStored(value, fits ? text : std::string("former"));

  STRING fromData;
  NC_FUZZ_CHECK(fromData.FromString("former"));
  NC_FUZZ_CHECK(fromData.SetData(netconnect::fuzz::Bytes(text), static_cast<std::uint32_t>(size)) == fits);
  CheckStored(fromData, fits ? text : std::string("former"));
  return 0;
}
