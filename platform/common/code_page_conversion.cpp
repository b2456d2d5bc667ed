// CGlobalFunction::MultiByteToWideChar and WideCharToMultiByte.
#include <cstring>

#include "platform/common/code_pages.h"
#include "platform/common/iconv_conversion.h"
#include "platform/common/text_copy.h"
#include "plugin/contracts/common_library.h"

int CGlobalFunction::MultiByteToWideChar(const char* source, unsigned short* buffer, int size, int selector) {
  if (source == nullptr) return 0;
  const std::string charset = nccommon::CharsetOf(selector);
  if (charset.empty()) return 0;
  const auto units = nccommon::DecodeToUtf16(std::string_view(source, std::strlen(source)), charset);
  if (!units) return 0;
  return nccommon::CopyOut(*units, buffer, size);
}

int CGlobalFunction::WideCharToMultiByte(const unsigned short* source, char* buffer, int size, int selector) {
  if (source == nullptr) return 0;
  const std::string charset = nccommon::CharsetOf(selector);
  if (charset.empty()) return 0;
  const auto bytes = nccommon::EncodeFromUtf16(netconnect::Utf16View(source), charset);
  if (!bytes) return 0;
  return nccommon::CopyOut(*bytes, buffer, size);
}
