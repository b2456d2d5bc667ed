#include "host/serve/http_message.h"

#include <algorithm>

#include "host/serve/http_text.h"

namespace netconnect::host::serve {

namespace {

const std::string* Find(const HttpFields& fields, std::string_view name, bool anyCase) {
  const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& field) {
    return anyCase ? EqualsIgnoringCase(field.first, name) : field.first == name;
  });
  return found == fields.end() ? nullptr : &found->second;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  const std::string* value = Find(headers, name, true);
  return value ? *value : std::string();
}

bool HttpRequest::HasHeader(std::string_view name) const { return Find(headers, name, true) != nullptr; }

std::string HttpRequest::Query(std::string_view name) const {
  const std::string* value = Find(query, name, false);
  return value ? *value : std::string();
}

}  // namespace netconnect::host::serve
