// SetSetting and MyGetSetting over the common library's settings store.
#include <netconnect/contracts/common_library.h>
#include <netconnect/util/common_wrappers.h>

#include <climits>

#include "util/zeroed_buffer.h"

using netconnect::Utf16String;

namespace {
// Another process may grow the value between sizing and filling; a value that keeps
// growing faster than it can be read gives up after this many reads.
constexpr int kReadAttempts = 8;
}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value is the exported signature.
bool SetSetting(Utf16String first, Utf16String second, Utf16String value) {
  return CGlobalFunction::SetSetting(first.c_str(), second.c_str(), value.c_str());
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value is the exported signature.
Utf16String MyGetSetting(Utf16String first, Utf16String second) {
  auto get = [&](unsigned short* buffer, int size) {
    return CGlobalFunction::GetSetting(first.c_str(), second.c_str(), buffer, size);
  };
  int size = get(nullptr, 0);
  Utf16String value;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    int whole = size;
    value = netconnect::detail::CallWithZeroedBuffer<Utf16String>(size, [&](unsigned short* buffer, int room) {
      whole = get(buffer, room);
      return whole;
    });
    // A filling answer above the room given is the length of a value that grew since
    // it was sized: read again with room for it rather than keep a cut value.
    if (whole <= size) break;
    size = whole;
  }
  return value;
}
