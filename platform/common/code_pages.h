#pragma once
// The conversion selectors of CGlobalFunction (table in plugin/contracts/common_library.h).
#include <span>
#include <string>

namespace netconnect::common {

struct CodePage {
  int selector;
  const char* charset;  // iconv's name; null for the locale's own encoding
  const char* description;
};

std::span<const CodePage> CodePages();

// iconv's name for the selector's encoding; selector 0 reads the LC_CTYPE codeset in
// force now. Empty for a selector not in the table.
std::string CharsetOf(int selector);

}  // namespace netconnect::common
