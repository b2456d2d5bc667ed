#pragma once
// How trace lines show the values that cross the interfaces. Texts from the other side
// are read only up to a bound: one without its terminator must not make the tracer read
// further than the plugin itself would.

#include <cstddef>
#include <string>

namespace netconnect::platform::trace {

// A text in double quotes, with quotes, backslashes and control bytes escaped.
std::string Quote(const std::string& text);
// A NUL-terminated UTF-16 text; "null" for a null pointer; long or unterminated texts cut.
std::string Text(const unsigned short* text);
// A NUL-terminated 8-bit text in a `size`-byte buffer, which may lack its terminator.
std::string Bytes(const char* buffer, std::size_t size);
// An 8-bit identity text ("null" for a null pointer).
std::string Identity(const char* text);
std::string Bool(bool value);
std::string Int(long long value);
// An opaque block: only whether there is one.
std::string Block(const void* block);

}  // namespace netconnect::platform::trace
