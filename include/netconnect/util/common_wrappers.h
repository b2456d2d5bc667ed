#pragma once
// Settings, code-page conversion and the user data directory of the common library,
// with the buffers sized and owned here so callers deal only in strings.
//
// Each call sizes the text first, then hands the common library a buffer of its own,
// zeroed and one element longer than the size it names, and releases it before
// returning; the result ends at the first zero element. A negative size from the
// sizing call gives an empty result without allocating. Nothing is caught: running
// out of memory throws std::bad_alloc, and the common library's exceptions pass.
#include <netconnect/export.h>
#include <netconnect/utf16_string.h>

#include <string>

// Stores `value` under the two names; the common library's answer, unchanged.
NETCONNECT_API bool SetSetting(netconnect::Utf16String first, netconnect::Utf16String second,
                               netconnect::Utf16String value);

// The value stored under the two names; empty when it is missing or empty.
NETCONNECT_API netconnect::Utf16String MyGetSetting(netconnect::Utf16String first, netconnect::Utf16String second);

// UTF-16 text to 8-bit text in the encoding `selector` names (the common library's table).
NETCONNECT_API std::string MyWideCharToMultiByte(const unsigned short* text, int selector);

// 8-bit text in the encoding `selector` names to UTF-16 text.
NETCONNECT_API netconnect::Utf16String MyMultiByteToWideChar(const char* text, int selector);

// The user data directory as the common library writes it (at most 260 units).
NETCONNECT_API netconnect::Utf16String MyGetUserDataPath();
