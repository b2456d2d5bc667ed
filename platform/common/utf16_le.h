#pragma once
// UTF-16 units as little-endian bytes and back: the byte form the settings file
// stores and the one iconv is handed, so both agree on every machine.
#include <netconnect/utf16_string.h>

#include <cstddef>
#include <optional>
#include <string>

namespace netconnect::common {

// Two bytes per unit, low byte first; unpaired surrogates pass like any unit.
inline std::string PackUtf16Le(netconnect::Utf16View units) {
  std::string bytes;
  bytes.resize(units.size() * 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}

// The units of `size` bytes; nullopt for an odd count, which no packed text has.
inline std::optional<netconnect::Utf16String> UnpackUtf16Le(const void* data, std::size_t size) {
  if (size % 2 != 0) return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(data);
  netconnect::Utf16String units(size / 2, 0);
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<netconnect::Utf16Char>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return units;
}

}  // namespace netconnect::common
