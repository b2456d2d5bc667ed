/*
 * Pairs each page file's content with the path and content type it is served under; the content
 * comes from generated functions.
 */
#include "host/serve/web_assets.h"

namespace netconnect::host::serve {

// Generated from web/ at build time.
std::string_view PageHtml();
std::string_view PageScript();
std::string_view PageStyle();

std::vector<Asset> WebAssets() {
  return {{"/", "text/html; charset=utf-8", PageHtml()},
          {"/app.js", "text/javascript; charset=utf-8", PageScript()},
          {"/style.css", "text/css; charset=utf-8", PageStyle()}};
}

}  // namespace netconnect::host::serve
