#include "host/serve/request_guard.h"

#include <algorithm>
#include <string_view>

#include "host/serve/access_token.h"

namespace netconnect::host::serve {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of cookie `name` in a Cookie header ("a=1; b=2"), "" when absent.
std::string_view CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto semicolon = header.find(';');
    const std::string_view pair = Trim(header.substr(0, semicolon));
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos && Trim(pair.substr(0, eq)) == name) return Trim(pair.substr(eq + 1));
    if (semicolon == std::string_view::npos) break;
    header.remove_prefix(semicolon + 1);
  }
  return {};
}

std::string PortOf(const std::string& hostName) { return hostName.substr(hostName.rfind(':') + 1); }

}  // namespace

RequestGuard::RequestGuard(std::string token, std::vector<std::string> hostNames, std::vector<Route> routes)
    : m_token(std::move(token)),
      m_hostNames(std::move(hostNames)),
      m_routes(std::move(routes)),
      m_cookieName("netconnect_token_" + (m_hostNames.empty() ? std::string() : PortOf(m_hostNames.front()))) {}

std::string RequestGuard::CookieHeader() const {
  return m_cookieName + "=" + m_token + "; HttpOnly; SameSite=Strict; Path=/";
}

bool RequestGuard::HasToken(const RequestFacts& facts) const {
  constexpr std::string_view kBearer = "Bearer ";
  if (facts.authorization.compare(0, kBearer.size(), kBearer) == 0 &&
      SameToken(std::string_view(facts.authorization).substr(kBearer.size()), m_token)) {
    return true;
  }
  return SameToken(CookieValue(facts.cookie, m_cookieName), m_token);
}

Verdict RequestGuard::Check(const RequestFacts& facts) const {
  // Checked first: a page of another name that resolves to us learns nothing, not even the paths.
  if (std::find(m_hostNames.begin(), m_hostNames.end(), facts.host) == m_hostNames.end()) {
    return {421, "the Host header does not name this server"};
  }
  bool tokenInUrl = false;
  if (!HasToken(facts)) {
    tokenInUrl = facts.path == "/" && facts.method == "GET" && SameToken(facts.queryToken, m_token);
    if (!tokenInUrl) return {401, "the access token is missing or wrong; open the URL serve printed"};
  }
  bool pathKnown = false;
  for (const auto& route : m_routes) {
    if (route.path != facts.path) continue;
    pathKnown = true;
    if (route.method != facts.method) continue;
    if (route.method == "POST") {
      bool sameOrigin = false;
      for (const auto& name : m_hostNames) sameOrigin = sameOrigin || facts.origin == "http://" + name;
      if (!sameOrigin) return {403, "a command must come from this server's own page (Origin)"};
    }
    return {0, {}, tokenInUrl};
  }
  if (pathKnown) return {405, "this path does not take " + facts.method};
  return {404, "no such path"};
}

}  // namespace netconnect::host::serve
