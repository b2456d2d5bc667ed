#pragma once
// Surrogate tests for the fuzz targets that convert UTF-16: what an encoder keeps of
// arbitrary units is every pair as it is and every lone surrogate replaced.

#include <netconnect/utf16_string.h>

#include <cstddef>

namespace netconnect::fuzz {

inline bool IsHigh(unsigned short u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLow(unsigned short u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The units with every unpaired surrogate replaced by `replacement`.
inline netconnect::Utf16String LoneSurrogatesAs(const netconnect::Utf16String& units, unsigned short replacement) {
  netconnect::Utf16String out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1])) {
      out.push_back(units[i]);
      out.push_back(units[++i]);
    } else {
      out.push_back(IsHigh(units[i]) || IsLow(units[i]) ? replacement : units[i]);
    }
  }
  return out;
}

}  // namespace netconnect::fuzz
