/*
 * Turns a conversion selector into a charset name for iconv by scanning a small fixed table.
 * Selector 0 has no fixed name: it asks the C library on each call, so its answer follows
 * setlocale.
 */
#include "platform/common/code_pages.h"

#include <langinfo.h>

namespace netconnect::common {

namespace {

constexpr CodePage kCodePages[] = {
    {0, nullptr, "the encoding of the current LC_CTYPE locale"}, {65001, "UTF-8", "UTF-8"},
    {1252, "CP1252", "Western European, single-byte"},           {936, "GBK", "Simplified Chinese, double-byte"},
    {932, "CP932", "Japanese Shift_JIS, double-byte"},
};

}  // namespace

std::span<const CodePage> CodePages() { return kCodePages; }

std::string CharsetOf(int selector) {
  for (const auto& page : kCodePages) {
    if (page.selector != selector) continue;
    if (page.charset != nullptr) return page.charset;
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && *codeset != '\0' ? codeset : "ANSI_X3.4-1968";
  }
  // Callers test for this empty name.
  return {};
}

}  // namespace netconnect::common
