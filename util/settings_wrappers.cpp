// SetSetting and MyGetSetting over the common library's settings store.
#include <netconnect/contracts/common_library.h>
#include <netconnect/util/common_wrappers.h>

#include "util/zeroed_buffer.h"

using netconnect::Utf16String;

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value is the exported signature.
bool SetSetting(Utf16String first, Utf16String second, Utf16String value) {
  return CGlobalFunction::SetSetting(first.c_str(), second.c_str(), value.c_str());
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value is the exported signature.
Utf16String MyGetSetting(Utf16String first, Utf16String second) {
  return netconnect::detail::SizeThenFill<Utf16String>([&](unsigned short* buffer, int size) {
    return CGlobalFunction::GetSetting(first.c_str(), second.c_str(), buffer, size);
  });
}
