#pragma once
// Text between an 8-bit encoding and UTF-16 through iconv, with a fixed answer for
// what the other side cannot take.
#include <netconnect/utf16_string.h>

#include <optional>
#include <string>
#include <string_view>

namespace netconnect::common {

// Bytes in `charset` to UTF-16 (characters above U+FFFF as surrogate pairs). A byte
// that starts no valid sequence, or a sequence cut off by the end, becomes one
// U+FFFD per byte skipped, and decoding goes on after it. nullopt when iconv does
// not know the charset.
std::optional<netconnect::Utf16String> DecodeToUtf16(std::string_view bytes, const std::string& charset);

// UTF-16 to bytes in `charset`. A character the charset cannot represent becomes one
// '?' (a surrogate pair counts as one character), and so does an unpaired surrogate.
// nullopt when iconv does not know the charset.
std::optional<std::string> EncodeFromUtf16(netconnect::Utf16View units, const std::string& charset);

}  // namespace netconnect::common
