#pragma once
// One value of the common library's settings store, read by the library's own sizing rule
// so that a back-end needs nothing of the plugin to read its configuration.

#include <netconnect/contracts/common_library.h>
#include <netconnect/utf16_string.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace netconnect::backends {

// The value stored under the two names, or empty when it is missing, empty or longer than
// `longest` units. A value another process grows between sizing and filling is read again
// with room for it, a few times at most; the last read is kept.
inline Utf16String CommonSetting(std::string_view first, std::string_view second, std::size_t longest) {
  constexpr int kReadAttempts = 8;
  const Utf16String group = FromUtf8(first), name = FromUtf8(second);
  int size = CGlobalFunction::GetSetting(group.c_str(), name.c_str(), nullptr, 0);
  Utf16String value;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (size < 0 || static_cast<std::size_t>(size) > longest) return {};
    // Zeroed and one unit longer than the room named: the text ends there at the latest.
    std::vector<Utf16Char> buffer(static_cast<std::size_t>(size) + 1, 0);
    const int whole = CGlobalFunction::GetSetting(group.c_str(), name.c_str(), buffer.data(), size);
    value = Utf16String(buffer.data());
    if (whole <= size) break;
    size = whole;
  }
  return value;
}

}  // namespace netconnect::backends
