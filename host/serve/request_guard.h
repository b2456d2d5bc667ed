#pragma once
// Decides, before anything runs, whether a request may be answered: the Host header names
// this server (no DNS rebinding), the access token comes with it, the path is one of
// ours, and it uses that path's method; a state-changing POST must also come from our
// own page's origin.

#include <string>
#include <vector>

#include "host/serve/listen_address.h"

namespace netconnect::host::serve {

struct Route {
  std::string method;  // "GET" or "POST"
  std::string path;
};

// What the guard reads from a request.
struct RequestFacts {
  std::string method;
  std::string path;
  std::string host;           // the Host header
  std::string origin;         // the Origin header, "" when absent
  std::string cookie;         // the Cookie header
  std::string authorization;  // the Authorization header
  std::string queryToken;     // ?token= (honoured on the page's own path only)
};

struct Verdict {
  int status = 0;           // 0: answer the request; else the HTTP status to refuse with
  std::string reason;       // why, for the refusal's body
  bool tokenInUrl = false;  // the token came in the URL: set the cookie and drop it from the address,
                            // also when the cookie already came with it
};

class RequestGuard {
 public:
  RequestGuard(std::string token, ListenAddress listen, int port, std::vector<Route> routes);

  Verdict Check(const RequestFacts& facts) const;
  // The cookie that carries the token, named after the port so two servers on one host keep theirs.
  const std::string& CookieName() const { return m_cookieName; }
  // "NAME=TOKEN; HttpOnly; SameSite=Strict; Path=/", for Set-Cookie.
  std::string CookieHeader() const;

 private:
  bool HasToken(const RequestFacts& facts) const;
  bool SameOrigin(const std::string& origin) const;

  std::string m_token;
  ListenAddress m_listen;
  int m_port;
  std::vector<Route> m_routes;
  std::string m_cookieName;
};

}  // namespace netconnect::host::serve
