#pragma once
// The project-wide UTF-16 text type: a counted string of unsigned 16-bit units.
//
// Texts cross every interface as NUL-terminated arrays of `unsigned short`, also on
// platforms whose wchar_t is 32 bits. std::char_traits<unsigned short> is not
// standard (libc++ dropped its generic fallback), so the traits are our own.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <ios>
#include <string>
#include <string_view>
#include <type_traits>

namespace netconnect {

using Utf16Char = unsigned short;

struct Utf16Traits {
  using char_type = Utf16Char;
  using int_type = std::uint_least32_t;
  using off_type = std::streamoff;
  using pos_type = std::streampos;
  using state_type = std::mbstate_t;
  using comparison_category = std::strong_ordering;

  static constexpr void assign(char_type& to, const char_type& from) noexcept { to = from; }
  static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
  static constexpr bool lt(char_type a, char_type b) noexcept { return a < b; }

  // Outside constant evaluation the bulk operations go to the C library, which is
  // vectorised; unit-by-unit loops made every copy and comparison many times slower.
  static constexpr int compare(const char_type* a, const char_type* b, std::size_t n) noexcept {
    // Equal runs are settled by memcmp; byte order cannot give the ordering of units.
    if (!std::is_constant_evaluated() && (n == 0 || std::memcmp(a, b, n * sizeof(char_type)) == 0)) return 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }
  static constexpr std::size_t length(const char_type* s) noexcept {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
  }
  static constexpr const char_type* find(const char_type* s, std::size_t n, const char_type& c) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
      if (s[i] == c) return s + i;
    }
    return nullptr;
  }
  static constexpr char_type* move(char_type* to, const char_type* from, std::size_t n) noexcept {
    if (n == 0) return to;
    if (!std::is_constant_evaluated()) {
      std::memmove(to, from, n * sizeof(char_type));
      return to;
    }
    if (to < from) {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else if (to > from) {
      for (std::size_t i = n; i > 0; --i) to[i - 1] = from[i - 1];
    }
    return to;
  }
  static constexpr char_type* copy(char_type* to, const char_type* from, std::size_t n) noexcept {
    if (!std::is_constant_evaluated()) {
      if (n != 0) std::memcpy(to, from, n * sizeof(char_type));
      return to;
    }
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    return to;
  }
  static constexpr char_type* assign(char_type* s, std::size_t n, char_type c) noexcept {
    for (std::size_t i = 0; i < n; ++i) s[i] = c;
    return s;
  }
  static constexpr int_type not_eof(int_type c) noexcept { return c == eof() ? 0 : c; }
  static constexpr char_type to_char_type(int_type c) noexcept { return static_cast<char_type>(c); }
  static constexpr int_type to_int_type(char_type c) noexcept { return c; }
  static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
  static constexpr int_type eof() noexcept { return static_cast<int_type>(0xFFFFFFFFu); }
};

// Owned UTF-16 text.
using Utf16String = std::basic_string<Utf16Char, Utf16Traits>;
// Borrowed UTF-16 text.
using Utf16View = std::basic_string_view<Utf16Char, Utf16Traits>;

// Builds UTF-16 text from ASCII or UTF-8-free literals such as u"WLAN" (char16_t units).
inline Utf16String ToUtf16(std::u16string_view text) {
  Utf16String out;
  out.reserve(text.size());
  for (char16_t unit : text) out.push_back(static_cast<Utf16Char>(unit));
  return out;
}

// UTF-16 to UTF-8 for diagnostics and the host tool; unpaired surrogates become U+FFFD.
inline std::string ToUtf8(Utf16View text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// UTF-8 to UTF-16; malformed sequences become U+FFFD, one per bad byte.
inline Utf16String FromUtf8(std::string_view text) {
  Utf16String out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t need = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
      cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      cp = b0 & 0x07u;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = i + need < text.size();
    for (std::size_t k = 1; ok && k <= need; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    if (ok &&
        ((need == 2 && cp < 0x800) || (need == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<Utf16Char>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<Utf16Char>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<Utf16Char>(cp));
    }
    i += need + 1;
  }
  return out;
}

}  // namespace netconnect
