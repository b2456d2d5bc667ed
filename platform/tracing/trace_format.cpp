/*
 * Turns values into short texts for one trace line. The readers of raw buffers first count units
 * up to a bound, then build the text from pointer and length, and Quote escapes control bytes so
 * that a value cannot break the line.
 */
#include "platform/tracing/trace_format.h"

#include <netconnect/utf16_string.h>

#include <cstdio>

namespace netconnect::platform::trace {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could compare below
    // 0x20 and be escaped.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Text(const unsigned short* text) {
  if (text == nullptr) return "null";
  constexpr std::size_t kScan = 1024;
  constexpr std::size_t kShow = 64;
  std::size_t length = 0;
  while (length < kScan && text[length] != 0) ++length;
  // A text of 100 units shows its first 64, followed by "... (100 units)".
  const std::size_t shown = length < kShow ? length : kShow;
  std::string out = Quote(netconnect::ToUtf8(netconnect::Utf16View(text, shown)));
  // Must come before the next test, which an unterminated text would also pass (64 < 1024).
  if (length == kScan) return out + "... (no terminator within " + std::to_string(kScan) + " units)";
  if (shown < length) return out + "... (" + std::to_string(length) + " units)";
  return out;
}

std::string Bytes(const char* buffer, std::size_t size) {
  if (buffer == nullptr) return "null";
  std::size_t length = 0;
  while (length < size && buffer[length] != 0) ++length;
  std::string out = Quote(std::string(buffer, length));
  if (length == size) out += " (no terminator within " + std::to_string(size) + " bytes)";
  return out;
}

std::string Identity(const char* text) { return text ? Quote(text) : std::string("null"); }
std::string Bool(bool value) { return value ? "true" : "false"; }
std::string Int(long long value) { return std::to_string(value); }
std::string Block(const void* block) { return block == nullptr ? "null" : "block"; }

}  // namespace netconnect::platform::trace
