#include "backends/modem/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace netconnect::backends {

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno) + (errno == EACCES ? " (is the user in the port's group?)" : "");
    return nullptr;
  }
  termios tio{};
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
    error = path + " is not a serial port";
    close(fd);
    return nullptr;
  }
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    error = path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  // What a previous user left unread is not an answer to us.
  tcflush(fd, TCIOFLUSH);
  return std::unique_ptr<SerialPort>(new SerialPort(path, fd));
}

SerialPort::~SerialPort() { close(m_fd); }

PortResult SerialPort::Wait(short events, Clock::time_point deadline, int cancelFd) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return PortResult::Timeout;
    pollfd fds[2] = {{m_fd, events, 0}, {cancelFd, POLLIN, 0}};
    const int n = poll(fds, cancelFd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return PortResult::Failed;
    if (n == 0) continue;
    if (cancelFd >= 0 && fds[1].revents != 0) return PortResult::Cancelled;
    if ((fds[0].revents & events) != 0) return PortResult::Ok;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return PortResult::HangUp;
  }
}

PortResult SerialPort::Write(const std::string& bytes, Clock::time_point deadline, int cancelFd) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return errno == EIO ? PortResult::HangUp : PortResult::Failed;
    if (const PortResult r = Wait(POLLOUT, deadline, cancelFd); r != PortResult::Ok) return r;
  }
  return PortResult::Ok;
}

PortResult SerialPort::Read(std::string& out, Clock::time_point deadline, int cancelFd) {
  for (;;) {
    if (const PortResult r = Wait(POLLIN, deadline, cancelFd); r != PortResult::Ok) return r;
    char chunk[512];
    const ssize_t n = read(m_fd, chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<std::size_t>(n));
      return PortResult::Ok;
    }
    if (n == 0) return PortResult::HangUp;
    if (errno == EINTR || errno == EAGAIN) continue;
    return errno == EIO ? PortResult::HangUp : PortResult::Failed;
  }
}

void SerialPort::KeepLineOnClose() {
  termios tio{};
  if (tcgetattr(m_fd, &tio) != 0) return;
  tio.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  tcsetattr(m_fd, TCSANOW, &tio);
}

bool SerialPort::PulseDtr() {
  int dtr = TIOCM_DTR;
  if (ioctl(m_fd, TIOCMBIC, &dtr) != 0) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ioctl(m_fd, TIOCMBIS, &dtr);
  return true;
}

}  // namespace netconnect::backends
