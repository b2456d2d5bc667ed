// The UTF-16 comparisons, the bounded copy, the case mapping and ToVelk_wchar on
// arbitrary input. Input: one byte choosing a count and a buffer size, then bytes
// read as two UTF-16 strings (little-endian unit pairs, split in the middle) and as
// a narrow text.
#include <netconnect/util/string_helpers.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/parameter_fuzz.h"

namespace {

using netconnect::Utf16String;

// Joins bytes low first, so 0x41 0x00 becomes the unit 0x0041, and drops an odd last byte. Zero
// units and lone surrogates are kept, so the comparisons meet them too.
Utf16String UnitsOf(const std::uint8_t* data, std::size_t size) {
  Utf16String units;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units.push_back(static_cast<unsigned short>(data[i] | (data[i + 1] << 8)));
  return units;
}

// Tests the three comparisons against std::basic_string and against each other, so a zero unit
// inside a string must count as content and not as its end. Swapping the arguments must never
// change an answer.
void CheckComparisons(const Utf16String& a, const Utf16String& b, std::uint32_t count) {
  NC_FUZZ_CHECK(VELK_wcscmp(a, a) && VELK_wcscmp_nos(a, a) && VELK_wcsncmp(a, a, count));
  const bool equal = VELK_wcscmp(a, b);
  NC_FUZZ_CHECK(equal == (a == b));
  NC_FUZZ_CHECK(equal == VELK_wcscmp(b, a));
  const bool blind = VELK_wcscmp_nos(a, b);
  NC_FUZZ_CHECK(blind == VELK_wcscmp_nos(b, a));
  // The looser comparison may accept more pairs than the exact one but never fewer, and what it
  // accepts must still have equal lengths.
  NC_FUZZ_CHECK(!equal || blind);
  NC_FUZZ_CHECK(!blind || a.size() == b.size());

  NC_FUZZ_CHECK(VELK_wcsncmp(a, b, 0));
  const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
  const bool counted = VELK_wcsncmp(a, b, count);
  NC_FUZZ_CHECK(counted == VELK_wcsncmp(b, a, count));
  // Once the count passes the end of the shorter string, a mere prefix no longer matches: "ab" and
  // "abc" are equal for count 2 but differ for count 3.
  if (count > shorter) {
    NC_FUZZ_CHECK(counted == equal);
  } else {
    NC_FUZZ_CHECK(counted == (a.compare(0, count, b, 0, count) == 0));
  }
  // Once unequal, a larger count never makes the strings equal again.
  if (!counted && count < 0xFFFFFFFFu) NC_FUZZ_CHECK(!VELK_wcsncmp(a, b, count + 1));
}

void CheckCopy(const std::string& text, std::uint32_t size) {
  constexpr char kGuard = '\x5A';
  // The eight extra bytes hold the guard value, so a write just past the given size shows up as a
  // changed byte. With size 0 the whole buffer is guard.
  std::vector<char> buffer(size + 8, kGuard);
  VELK_strcpy(buffer.data(), text.c_str(), size);
  for (std::size_t i = size; i < buffer.size(); ++i) NC_FUZZ_CHECK(buffer[i] == kGuard);
  // Leaving here keeps size - 1 below from wrapping around.
  if (size == 0) return;
  const std::size_t length = std::strlen(text.c_str());
  const std::size_t copied = length < size - 1 ? length : size - 1;
  NC_FUZZ_CHECK(std::memcmp(buffer.data(), text.c_str(), copied) == 0);
  // The rest must be zeroed to the end, not just terminated: "hello" into size 4 gives "hel" and
  // one zero, "hi" into size 6 gives four zeros.
  for (std::size_t i = copied; i < size; ++i) NC_FUZZ_CHECK(buffer[i] == 0);
}

void CheckCaseMapping(const std::string& text) {
  std::string upper = text;
  std::string lower = text;
  NC_FUZZ_CHECK(ToUpperString(upper) && ToLowerString(lower));
  NC_FUZZ_CHECK(upper.size() == text.size() && lower.size() == text.size());
  // Only ASCII letters may change, by 32 either way ('a' 0x61 to 'A' 0x41). Bytes above 0x7F and
  // embedded NULs must come through as they were.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool lowerLetter = c >= 'a' && c <= 'z';
    const bool upperLetter = c >= 'A' && c <= 'Z';
    NC_FUZZ_CHECK(upper[i] == (lowerLetter ? static_cast<char>(c - 32) : text[i]));
    NC_FUZZ_CHECK(lower[i] == (upperLetter ? static_cast<char>(c + 32) : text[i]));
  }
}

void CheckWide(const std::uint8_t* data, std::size_t size) {
  std::wstring wide;
  std::vector<std::uint32_t> values;
  for (std::size_t i = 0; i + 3 < size; i += 4) {
    std::uint32_t value = 0;
    std::memcpy(&value, data + i, 4);
    // ToVelk_wchar receives a C string, so it sees nothing after the first zero; stopping here
    // keeps the expected values in step with it.
    if (value == 0) break;
    wide.push_back(static_cast<wchar_t>(value));
    values.push_back(value);
  }
  const Utf16String units = ToVelk_wchar(wide.c_str());
  // Decoding the units gives back every scalar value, and U+FFFD for every other value.
  std::size_t k = 0;
  for (const std::uint32_t cp : values) {
    const bool scalar = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    const std::uint32_t expected = scalar ? cp : 0xFFFD;
    NC_FUZZ_CHECK(k < units.size());
    std::uint32_t got = units[k++];
    // A high surrogate must be followed by a low one, and the two use up two units: 0xD83D 0xDE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (got >= 0xD800 && got <= 0xDBFF) {
      NC_FUZZ_CHECK(k < units.size() && units[k] >= 0xDC00 && units[k] <= 0xDFFF);
      got = 0x10000 + ((got - 0xD800) << 10) + (units[k++] - 0xDC00u);
    } else {
      NC_FUZZ_CHECK(got < 0xDC00 || got > 0xDFFF);
    }
    NC_FUZZ_CHECK(got == expected);
  }
  // Units left over here would mean the conversion produced more than the input accounts for.
  NC_FUZZ_CHECK(k == units.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  ++data;
  --size;
  // Rounding down to an even number keeps unit pairs whole: 11 bytes split into 4 and 7, giving
  // two units and three.
  const std::size_t half = (size / 4) * 2;
  const Utf16String a = UnitsOf(data, half);
  const Utf16String b = UnitsOf(data + half, size - half);
  // Counts around the shorter length matter most; a few huge ones keep the edge honest.
  const std::uint32_t count = control >= 0xF0 ? 0xFFFFFFF0u + (control & 0x0F) : control % 24u;
  CheckComparisons(a, b, count);
  // Two arbitrary halves seldom share a beginning, so a string is also compared with its own first
  // half to reach the prefix cases.
  CheckComparisons(a, a.substr(0, a.size() / 2), count);

  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckCopy(text, control % 40u);
  CheckCaseMapping(text);
  CheckWide(data, size);
  return 0;
}
