// CGlobalFunction::GetUserDataDirectory.
#include <netconnect/contracts/common_library.h>
#include <netconnect/utf16_string.h>

#include "platform/common/text_copy.h"
#include "platform/common/user_data_directory.h"

int CGlobalFunction::GetUserDataDirectory(unsigned short* buffer, int size) {
  const netconnect::Utf16String dir = netconnect::FromUtf8(netconnect::common::UserDataDirectory());
  if (buffer == nullptr) return netconnect::common::ClampToInt(dir.size());
  // A cut path would name another directory: a directory that does not fit gives an empty text.
  if (size <= 0 || dir.size() >= static_cast<std::size_t>(size)) {
    if (size > 0) buffer[0] = 0;
    return netconnect::common::ClampToInt(dir.size());
  }
  return netconnect::common::CopyOut(dir, buffer, size);
}
