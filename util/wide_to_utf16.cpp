// ToVelk_wchar: the platform's wide text as UTF-16 units.
#include <netconnect/util/string_helpers.h>

using netconnect::Utf16Char;
using netconnect::Utf16String;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(Utf16String& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<Utf16Char>(cp));
    return;
  }
  cp -= 0x10000;
  out.push_back(static_cast<Utf16Char>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<Utf16Char>(0xDC00 + (cp & 0x3FF)));
}

}  // namespace

Utf16String ToVelk_wchar(const wchar_t* text) {
  Utf16String out;
  if (text == nullptr) return out;
  for (const wchar_t* p = text; *p != 0; ++p) {
    if constexpr (sizeof(wchar_t) == 2) {
      out.push_back(static_cast<Utf16Char>(*p));
    } else {
      const auto cp = static_cast<char32_t>(*p);
      // A surrogate value alone, or past U+10FFFF, has no UTF-16 form of its own.
      const bool scalar = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
      AppendUtf16(out, scalar ? cp : kReplacement);
    }
  }
  return out;
}
