#pragma once
// Where serve listens, read from --listen ADDRESS:PORT, and the names a request's Host
// header may give for it.

#include <string>
#include <vector>

namespace netconnect::host::serve {

struct ListenAddress {
  std::string address = "127.0.0.1";  // numeric IPv4 or IPv6, without brackets
  int port = 0;                       // 0: a free port chosen at start

  bool Loopback() const;
  // "127.0.0.1:8080", "[::1]:8080": the authority of URLs that reach it on `port`.
  std::string Authority(int port) const;
  // What the Host header may say: the authority, and for loopback also localhost's.
  std::vector<std::string> HostNames(int port) const;
};

// Reads "ADDRESS:PORT" ("[ADDRESS]:PORT" for IPv6). Throws UsageError when the address
// is not numeric, is a wildcard (0.0.0.0, ::), or the port is not 0 to 65535.
ListenAddress ParseListenAddress(const std::string& text);

}  // namespace netconnect::host::serve
