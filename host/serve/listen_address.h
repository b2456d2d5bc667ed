#pragma once
// Where serve listens, read from --listen ADDRESS:PORT, and whether a request's Host
// header names it.

#include <string>
#include <string_view>

namespace netconnect::host::serve {

struct ListenAddress {
  std::string address = "127.0.0.1";  // numeric IPv4 or IPv6, without brackets
  int port = 0;                       // 0: a free port chosen at start

  bool Loopback() const;
  // "127.0.0.1:8080", "[::1]:8080": the authority of URLs that reach it on `port`.
  std::string Authority(int port) const;
  // Whether `authority` (a Host header, an Origin without its scheme) names this address
  // on `port`: the address in any spelling ("[0:0::1]" for "::1"), and for loopback also
  // localhost. The port must be given.
  bool NamedBy(std::string_view authority, int port) const;
};

// Reads "ADDRESS:PORT" ("[ADDRESS]:PORT" for IPv6). Throws UsageError when the address
// is not numeric, is a wildcard (0.0.0.0, ::), or the port is not 0 to 65535.
ListenAddress ParseListenAddress(const std::string& text);

}  // namespace netconnect::host::serve
