// MyGetUserDataPath: the common library's user data directory as a UTF-16 string.
#include <netconnect/contracts/common_library.h>
#include <netconnect/util/common_wrappers.h>

#include "util/zeroed_buffer.h"

namespace {
// The fixed room the common library is given for the directory.
constexpr int kPathUnits = 260;
}  // namespace

netconnect::Utf16String MyGetUserDataPath() {
  return netconnect::detail::CallWithZeroedBuffer<netconnect::Utf16String>(
      kPathUnits, [](unsigned short* buffer, int size) { return CGlobalFunction::GetUserDataDirectory(buffer, size); });
}
