#pragma once
// Request heads that two readers could take differently (where the body ends, which host
// it is for) are refused whole, before any check reads them; and the one media type a
// command's body may have.

#include <string>
#include <string_view>

#include "host/serve/http_message.h"

namespace netconnect::host::serve {

// "" when the head is unambiguous; else why not, for a 400. Asks for exactly one Host,
// at most one Content-Length of digits only, and Transfer-Encoding "chunked" alone and
// never beside a Content-Length.
std::string AmbiguousHead(const HttpFields& headers);

// "application/json", in any case, with or without parameters ("; charset=utf-8").
bool IsJsonMediaType(std::string_view contentType);

}  // namespace netconnect::host::serve
