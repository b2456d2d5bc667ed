#include "host/serve/request_guard.h"

#include <algorithm>
#include <string_view>

#include "host/serve/access_token.h"
#include "host/serve/http_text.h"

namespace netconnect::host::serve {

namespace {

// The value of cookie `name` in a Cookie header ("a=1; b=2"), "" when absent.
std::string_view CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto semicolon = header.find(';');
    const std::string_view pair = TrimSpace(header.substr(0, semicolon));
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos && TrimSpace(pair.substr(0, eq)) == name) return TrimSpace(pair.substr(eq + 1));
    if (semicolon == std::string_view::npos) break;
    header.remove_prefix(semicolon + 1);
  }
  return {};
}

// The credentials of "Bearer TOKEN"; the scheme's name is case-insensitive. "" for any other scheme.
std::string_view BearerCredentials(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer";
  if (authorization.size() <= kScheme.size() || !EqualsIgnoringCase(authorization.substr(0, kScheme.size()), kScheme) ||
      authorization[kScheme.size()] != ' ') {
    return {};
  }
  return TrimSpace(authorization.substr(kScheme.size()));
}

}  // namespace

RequestGuard::RequestGuard(std::string token, ListenAddress listen, int port, std::vector<Route> routes)
    : m_token(std::move(token)),
      m_listen(std::move(listen)),
      m_port(port),
      m_routes(std::move(routes)),
      m_cookieName("netconnect_token_" + std::to_string(port)) {}

std::string RequestGuard::CookieHeader() const {
  return m_cookieName + "=" + m_token + "; HttpOnly; SameSite=Strict; Path=/";
}

bool RequestGuard::HasToken(const RequestFacts& facts) const {
  return SameToken(BearerCredentials(facts.authorization), m_token) ||
         SameToken(CookieValue(facts.cookie, m_cookieName), m_token);
}

bool RequestGuard::SameOrigin(const std::string& origin) const {
  constexpr std::string_view kScheme = "http://";
  return origin.size() > kScheme.size() &&
         EqualsIgnoringCase(std::string_view(origin).substr(0, kScheme.size()), kScheme) &&
         m_listen.NamedBy(std::string_view(origin).substr(kScheme.size()), m_port);
}

Verdict RequestGuard::Check(const RequestFacts& facts) const {
  // Checked first: a page of another name that resolves to us learns nothing, not even the paths.
  if (!m_listen.NamedBy(facts.host, m_port)) return {421, "the Host header does not name this server"};
  // The printed URL always leads to the clean one, so the token never stays in the address bar.
  const bool tokenInUrl = facts.path == "/" && facts.method == "GET" && SameToken(facts.queryToken, m_token);
  if (!tokenInUrl && !HasToken(facts)) return {401, "the access token is missing or wrong; open the URL serve printed"};
  bool pathKnown = false;
  for (const auto& route : m_routes) {
    if (route.path != facts.path) continue;
    pathKnown = true;
    if (route.method != facts.method) continue;
    if (route.method == "POST") {
      if (!SameOrigin(facts.origin)) return {403, "a command must come from this server's own page (Origin)"};
    }
    return {0, {}, tokenInUrl};
  }
  if (pathKnown) return {405, "this path does not take " + facts.method};
  return {404, "no such path"};
}

}  // namespace netconnect::host::serve
