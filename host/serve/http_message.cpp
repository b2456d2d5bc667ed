/*
 * Looks up request headers and query parameters by name with one linear search that differs only
 * in how names are compared.
 */
#include "host/serve/http_message.h"

#include <algorithm>

#include "host/serve/http_text.h"

namespace netconnect::host::serve {

namespace {

// Header names are case-insensitive; query names are not.
enum class NameMatch { AnyCase, Exact };

// Returns a pointer into `fields`, valid while they are unchanged, or null when absent. The first
// of repeated names wins: for a=1&a=2, Query("a") gives "1".
const std::string* Find(const HttpFields& fields, std::string_view name, NameMatch match) {
  const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& field) {
    return match == NameMatch::AnyCase ? EqualsIgnoringCase(field.first, name) : field.first == name;
  });
  return found == fields.end() ? nullptr : &found->second;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  const std::string* value = Find(headers, name, NameMatch::AnyCase);
  return value ? *value : std::string();
}

// Tells an empty header from an absent one, which Header answers alike.
bool HttpRequest::HasHeader(std::string_view name) const { return Find(headers, name, NameMatch::AnyCase) != nullptr; }

std::string HttpRequest::Query(std::string_view name) const {
  const std::string* value = Find(query, name, NameMatch::Exact);
  return value ? *value : std::string();
}

}  // namespace netconnect::host::serve
