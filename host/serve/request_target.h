#pragma once
// The request line's target, split into its path and its decoded query.

#include <optional>
#include <string>
#include <string_view>

#include "host/serve/http_message.h"

namespace netconnect::host::serve {

struct RequestTarget {
  std::string path;
  HttpFields query;
};

// "/path?a=1&b=x%20y". nullopt for anything but a path from the root (a full URL, "*"),
// or a query with a broken %-escape.
std::optional<RequestTarget> ParseRequestTarget(std::string_view target);

}  // namespace netconnect::host::serve
