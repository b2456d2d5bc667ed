/*
 * Turns raw SSID bytes into printable text. Plain UTF-8 passes unchanged, an empty SSID included;
 * one bad byte switches the whole SSID to escapes, so even its valid multi-byte characters are
 * written as hex.
 */
#include "backends/wlan_nm/ssid_text.h"

#include <cstdio>

namespace netconnect::backends {

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) with
// no C0 control character and no DEL.
bool IsPlainUtf8(const std::vector<std::uint8_t>& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t c = s[i];
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return false;
      ++i;
      continue;
    }
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c >= 0xc2 && c <= 0xdf) {
      n = 1;
      cp = c & 0x1fU;
    } else if (c >= 0xe0 && c <= 0xef) {
      n = 2;
      cp = c & 0x0fU;
    } else if (c >= 0xf0 && c <= 0xf4) {
      n = 3;
      cp = c & 0x07U;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;  // cut short
    for (std::size_t k = 1; k <= n; ++k) {
      if ((s[i + k] & 0xc0U) != 0x80U) return false;
      // Each continuation byte adds six bits: c3 a9 gives 3, then 0xe9.
      cp = (cp << 6U) | (s[i + k] & 0x3fU);
    }
    // Rejects what the lead byte alone lets through: e0 80 80 decodes to 0, an overlong form, and
    // f4 90 80 80 to 0x110000.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

std::string SsidText(const std::vector<std::uint8_t>& ssid) {
  if (IsPlainUtf8(ssid)) return std::string(ssid.begin(), ssid.end());
  std::string text;
  for (const std::uint8_t c : ssid) {
    // The backslash is escaped too, so here it only ever starts an escape: 61 5c ff becomes
    // a\x5c\xff.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      text.push_back(static_cast<char>(c));
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    }
  }
  return text;
}

}  // namespace netconnect::backends
