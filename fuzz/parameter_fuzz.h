#pragma once
// Shared by the parameter fuzz targets: a failed property prints what broke and
// traps, so libFuzzer and the replay driver both stop on it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#define NC_FUZZ_CHECK(condition)                                                            \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                     \
    }                                                                                       \
  } while (false)

namespace netconnect::fuzz {

// The input as a NUL-terminated text for SetData, which reads up to the first NUL.
inline std::string WithNul(const std::string& bytes) { return bytes + '\0'; }

inline const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The expected reading of a NUMERIC or HEX case of the shared tables.
template <typename Value, typename Case>
void ExpectIntegerCase(const Case& c, const std::string& text) {
  Value value;
  NC_FUZZ_CHECK(value.FromString(text));
  NC_FUZZ_CHECK(value.IsEmpty() == c.empty && value.GetNumValue() == c.number && value.GetLength() == c.length);
  NC_FUZZ_CHECK(value.ToString() == c.textOut);
}

// The body of a parameter fuzz target. Once per process, every case of the class's shared
// table (testdata/): `expect(c, text)` checks its expected reading, then the text goes
// through `properties` too. Then the input itself goes through `properties`.
template <typename Cases, typename Expect, typename Properties>
int RunWithTable(const std::uint8_t* data, std::size_t size, const Cases& cases, Expect expect, Properties properties) {
  static const bool tableChecked = [&] {
    for (const auto& c : cases) {
      const std::string text(c.text);
      expect(c, text);
      properties(text);
    }
    return true;
  }();
  (void)tableChecked;
  properties(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

}  // namespace netconnect::fuzz
