#pragma once
// What one client may take of the server before any check has run: time, memory and
// places, each bounded so that nobody on the machine can stall or bloat it.

#include <chrono>
#include <cstddef>

namespace netconnect::host::serve {

struct HttpLimits {
  // For the whole head, from the first byte (from the accept for a new connection):
  // sending it slowly does not buy more.
  std::chrono::milliseconds headDeadline{5000};
  // For the body, once the head passed the checks.
  std::chrono::milliseconds bodyDeadline{5000};
  // A kept-alive connection with no new request is closed after this.
  std::chrono::milliseconds idleTimeout{5000};
  // A client that cannot take a write for this long is cut off.
  std::chrono::milliseconds writeTimeout{2000};
  std::size_t headBytes = std::size_t{16} * 1024;  // request line and header fields together: 431 beyond
  std::size_t bodyBytes = 4096;                    // chunked or not, refused (413) as it arrives
  std::size_t connections = 64;                    // open at once; the one idle the longest makes room
};

}  // namespace netconnect::host::serve
