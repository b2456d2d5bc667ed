#pragma once
// HTTP by hand on plain sockets, for requests no well-behaved client would send and for
// clients that send slowly, never finish, or never read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace netconnect::test {

class RawConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // To the loopback address of `family` (AF_INET or AF_INET6) on `port`.
  explicit RawConnection(int port, int family = AF_INET) {
    m_fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (family == AF_INET6) {
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_port = htons(static_cast<std::uint16_t>(port));
      address.sin6_addr = in6addr_loopback;
      m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    } else {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // A send into a connection the server has given up on fails instead of waiting.
    timeval limit{5, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  ~RawConnection() {
    if (m_fd >= 0) close(m_fd);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return m_connected; }
  // False once the server has closed its end (or the send timed out).
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads until the server closes or `deadline` passes; true when it closed.
  bool ReadToClose(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      pollfd fd{m_fd, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
      m_received.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
  }
  // Whether the server has closed its end by now, reading what came before.
  bool ClosedByServer() { return ReadToClose(Clock::now() + std::chrono::milliseconds(60)); }
  const std::string& Received() const { return m_received; }
  // The status of the final response received (after any 100 Continue), 0 when none came.
  int Status() const {
    constexpr std::string_view kStart = "HTTP/1.1 ";
    std::size_t at = 0;
    while (m_received.compare(at, kStart.size(), kStart) == 0 && m_received.size() >= at + kStart.size() + 3) {
      const int status = std::stoi(m_received.substr(at + kStart.size(), 3));
      const auto end = m_received.find("\r\n\r\n", at);
      if (status >= 200 || end == std::string::npos) return status;
      at = end + 4;
    }
    return 0;
  }

 private:
  int m_fd = -1;
  bool m_connected = false;
  std::string m_received;
};

// Sends `request` whole on a new connection and reads the answer until the server closes.
inline RawConnection& Exchange(RawConnection& connection, std::string_view request) {
  connection.Send(request);
  connection.ReadToClose(RawConnection::Clock::now() + std::chrono::seconds(10));
  return connection;
}

}  // namespace netconnect::test
