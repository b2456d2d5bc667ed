#pragma once
// Shared by the parameter fuzz targets: a failed property prints what broke and
// traps, so libFuzzer and the replay driver both stop on it.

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

}  // namespace netconnect::fuzz
