/*
 * Parses the --listen value and later checks authorities, such as a Host header, against it.
 * ParseListenAddress takes only a numeric address that is no wildcard and strips IPv6 brackets;
 * Authority puts them back and NamedBy expects them. Addresses are compared as the bytes inet_pton
 * yields, not as text. The bound port is passed in by the caller, since the parsed one may be 0.
 */
#include "host/serve/listen_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "host/cli/command_line.h"
#include "host/serve/http_text.h"

namespace netconnect::host::serve {

namespace {

// A numeric IPv4 address has no colon, so one is enough to tell the families apart.
bool IsIpv6(std::string_view address) { return address.find(':') != std::string_view::npos; }

// The address's bytes, so that two spellings of one address compare equal; "" when it is no address.
std::string Binary(std::string_view text, bool ipv6) {
  // inet_pton needs a terminated string, which a view does not promise.
  const std::string terminated(text);
  // in6_addr is the larger of the two, so an IPv4 result fits in its first four bytes.
  in6_addr a{};
  if (inet_pton(ipv6 ? AF_INET6 : AF_INET, terminated.c_str(), &a) != 1) return {};
  return std::string(reinterpret_cast<const char*>(&a), ipv6 ? sizeof(in6_addr) : sizeof(in_addr));
}

}  // namespace

bool ListenAddress::Loopback() const {
  if (IsIpv6(address)) {
    in6_addr a{};
    return inet_pton(AF_INET6, address.c_str(), &a) == 1 && IN6_IS_ADDR_LOOPBACK(&a);
  }
  in_addr a{};
  return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::string ListenAddress::Authority(int boundPort) const {
  const std::string host = IsIpv6(address) ? "[" + address + "]" : address;
  return host + ":" + std::to_string(boundPort);
}

bool ListenAddress::NamedBy(std::string_view authority, int boundPort) const {
  // The last colon splits off the port: "[::1]:8080" gives "[::1]" and "8080".
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view given = authority.substr(colon + 1);
  int number = -1;
  const auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), number);
  // end must reach the last character, so "80x" fails although from_chars reads 80 from it.
  if (given.empty() || ec != std::errc() || end != given.data() + given.size() || number != boundPort) return false;
  std::string_view host = authority.substr(0, colon);
  if (Loopback() && EqualsIgnoringCase(host, "localhost")) return true;
  const bool ipv6 = IsIpv6(address);
  if (ipv6) {
    if (host.size() < 2 || host.front() != '[' || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  const std::string named = Binary(host, ipv6);
  // A host that does not parse gives "", which must not count as a match.
  return !named.empty() && named == Binary(address, ipv6);
}

ListenAddress ParseListenAddress(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) throw UsageError("--listen needs ADDRESS:PORT, not '" + text + "'");
  std::string address = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  bool wildcard = false;
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
    in6_addr a{};
    if (inet_pton(AF_INET6, address.c_str(), &a) != 1) {
      throw UsageError("--listen: '" + address + "' is not a numeric IPv6 address");
    }
    // Every spelling of the wildcard (::, ::0, 0::0, ::ffff:0.0.0.0), not only the short one.
    wildcard = IN6_IS_ADDR_UNSPECIFIED(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr32[3] == 0);
  } else {
    in_addr a{};
    // An IPv6 address without brackets ends here too: "::1:8080" is split into "::1" and "8080",
    // and "::1" is not IPv4.
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) {
      throw UsageError("--listen: '" + address + "' is not a numeric IPv4 address (IPv6 goes in brackets)");
    }
    wildcard = a.s_addr == htonl(INADDR_ANY);
  }
  // The Host header of every request must name the address, and a wildcard has no name.
  if (wildcard) {
    throw UsageError("--listen needs one address, not the wildcard " + address +
                     ": requests must name the address they were sent to");
  }
  int number = -1;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 0 || number > 65535) {
    throw UsageError("--listen: the port must be a number from 0 to 65535, not '" + port + "'");
  }
  return {address, number};
}

}  // namespace netconnect::host::serve
