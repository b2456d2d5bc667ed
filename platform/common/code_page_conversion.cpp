// CGlobalFunction::MultiByteToWideChar and WideCharToMultiByte.
#include <netconnect/contracts/common_library.h>

#include <cstring>

#include "platform/common/code_pages.h"
#include "platform/common/iconv_conversion.h"
#include "platform/common/text_copy.h"

// Returns 0 for a null source, an unlisted selector or a charset iconv cannot open. Undecodable
// bytes are no failure: DecodeToUtf16 turns them into U+FFFD.
int CGlobalFunction::MultiByteToWideChar(const char* source, unsigned short* buffer, int size, int selector) {
  if (source == nullptr) return 0;
  const std::string charset = netconnect::common::CharsetOf(selector);
  if (charset.empty()) return 0;
  // The strlen bound leaves the terminating NUL out of the converted text.
  const auto units = netconnect::common::DecodeToUtf16(std::string_view(source, std::strlen(source)), charset);
  if (!units) return 0;
  return netconnect::common::CopyOut(*units, buffer, size);
}

int CGlobalFunction::WideCharToMultiByte(const unsigned short* source, char* buffer, int size, int selector) {
  if (source == nullptr) return 0;
  const std::string charset = netconnect::common::CharsetOf(selector);
  // An empty name means the selector is not in the table, so iconv is never asked.
  if (charset.empty()) return 0;
  const auto bytes = netconnect::common::EncodeFromUtf16(netconnect::Utf16View(source), charset);
  if (!bytes) return 0;
  return netconnect::common::CopyOut(*bytes, buffer, size);
}
