// The three equality tests over UTF-16 strings.
#include <netconnect/util/string_helpers.h>

#include <cwctype>

using netconnect::Utf16Char;
using netconnect::Utf16String;

namespace {

Utf16Char FoldCase(Utf16Char unit) {
  // towlower works on the locale's wide characters; the answer is taken back as a unit.
  return static_cast<Utf16Char>(std::towlower(static_cast<std::wint_t>(unit)));
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value is the exported signature.
bool VELK_wcscmp(Utf16String a, Utf16String b) {
  // basic_string equality compares the length first and then every unit, zeros included.
  return a == b;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value is the exported signature.
bool VELK_wcscmp_nos(Utf16String a, Utf16String b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value is the exported signature.
bool VELK_wcsncmp(Utf16String a, Utf16String b, std::uint32_t count) {
  if (count == 0) return true;
  const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
  if (count > shorter) return a == b;
  return netconnect::Utf16Traits::compare(a.data(), b.data(), count) == 0;
}
