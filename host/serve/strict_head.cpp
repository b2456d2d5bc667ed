/*
 * Reads header fields by name in any letter case and checks the head's rules one after another, so
 * the first broken rule becomes the answer. Counts come before values, because First sees only the
 * earliest field of a name and would hide a second one.
 */
#include "host/serve/strict_head.h"

#include <algorithm>

#include "host/serve/http_text.h"

namespace netconnect::host::serve {

namespace {

std::size_t Count(const HttpFields& headers, std::string_view name) {
  return static_cast<std::size_t>(std::count_if(
      headers.begin(), headers.end(), [&](const auto& field) { return EqualsIgnoringCase(field.first, name); }));
}

std::string_view First(const HttpFields& headers, std::string_view name) {
  for (const auto& [field, value] : headers) {
    if (EqualsIgnoringCase(field, name)) return TrimSpace(value);
  }
  return {};
}

// An empty text fails too, so a Content-Length without a value is refused, as are "+5" and "5, 5".
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string AmbiguousHead(const HttpFields& headers) {
  if (Count(headers, "Host") != 1) return "a request has exactly one Host header";
  const std::size_t lengths = Count(headers, "Content-Length");
  if (lengths > 1) return "a request has at most one Content-Length";
  if (lengths == 1 && !AllDigits(First(headers, "Content-Length"))) return "Content-Length must be a number";
  const std::size_t encodings = Count(headers, "Transfer-Encoding");
  if (encodings > 0 && lengths > 0) return "a request has Content-Length or Transfer-Encoding, not both";
  if (encodings > 1 || (encodings == 1 && !EqualsIgnoringCase(First(headers, "Transfer-Encoding"), "chunked"))) {
    return "the only transfer coding taken is chunked";
  }
  return {};
}

// Without a ';' find gives npos and substr keeps the whole text. "Application/JSON ;
// charset=utf-8" is cut to "Application/JSON ", trimmed and matched.
bool IsJsonMediaType(std::string_view contentType) {
  return EqualsIgnoringCase(TrimSpace(contentType.substr(0, contentType.find(';'))), "application/json");
}

}  // namespace netconnect::host::serve
