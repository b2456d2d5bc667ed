/*
 * Turns kernel random bytes into a printable token, and checks a presented token without stopping
 * at the first difference.
 */
#include "host/serve/access_token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <stdexcept>

#include "host/cli/output.h"

namespace netconnect::host::serve {

std::string NewAccessToken() {
  std::array<unsigned char, 32> bytes{};
  std::size_t got = 0;
  // A signal may interrupt getrandom or leave it short, so each pass asks only for the bytes still
  // due.
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the kernel gave no random bytes for the access token");
    got += static_cast<std::size_t>(n);
  }
  std::string hex = HexBytes(bytes.data(), bytes.size());
  std::erase(hex, ' ');
  return hex;
}

bool SameToken(std::string_view given, std::string_view token) {
  // An empty token matches nothing, and equal lengths keep given[i] in range.
  if (given.size() != token.size() || token.empty()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < token.size(); ++i) differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  return differ == 0;
}

}  // namespace netconnect::host::serve
