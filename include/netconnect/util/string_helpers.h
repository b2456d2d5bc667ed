#pragma once
// Equality tests for UTF-16 strings, a bounded copy and ASCII case mapping of
// narrow strings, and the platform wide text turned into UTF-16, exported for the
// host and the sibling plugins.
//
// None of these functions keeps state; they may run in any number of threads.

#include <netconnect/export.h>
#include <netconnect/utf16_string.h>

#include <cstdint>
#include <string>

// True when both strings have the same length and the same units. A unit of value 0
// is an ordinary unit here; nothing is normalised.
NETCONNECT_API bool VELK_wcscmp(netconnect::Utf16String a, netconnect::Utf16String b);

// As VELK_wcscmp, but each unit is compared after towlower (the process's current
// locale), the mapped values taken as 16-bit units. Lengths are compared first, so
// the mapping never changes how many units are compared.
NETCONNECT_API bool VELK_wcscmp_nos(netconnect::Utf16String a, netconnect::Utf16String b);

// Count 0: true. Count up to the shorter length: the first `count` units are equal.
// Count past the shorter length: VELK_wcscmp(a, b), so strings of different lengths
// are unequal and strings of the same length are compared whole.
NETCONNECT_API bool VELK_wcsncmp(netconnect::Utf16String a, netconnect::Utf16String b, std::uint32_t count);

// Zeroes all `size` bytes of `destination`, then copies at most size - 1 bytes of
// `source` into it, so the result is always NUL-terminated and a long source is cut.
// A null pointer or size 0 leaves the destination untouched.
NETCONNECT_API void VELK_strcpy(char* destination, const char* source, std::uint32_t size);

// In place: a to z become A to Z (ToUpperString) or A to Z become a to z
// (ToLowerString); every other byte, 128 to 255 included, stays, whatever the
// process's locale. False only if an exception was caught; the text is then unchanged.
NETCONNECT_API bool ToUpperString(std::string& text);
NETCONNECT_API bool ToLowerString(std::string& text);

// The NUL-terminated wide text as UTF-16; null gives an empty string. Where wchar_t
// is 32 bits, characters above U+FFFF become surrogate pairs (high unit first), and
// a value that is no Unicode scalar value (a surrogate, or above U+10FFFF) becomes
// U+FFFD. Out of memory throws std::bad_alloc.
NETCONNECT_API netconnect::Utf16String ToVelk_wchar(const wchar_t* text);
