/*
 * Claims a terminal device, puts it into raw mode and moves bytes over it under deadlines. Open
 * goes from the lock file to the descriptor, the flock and TIOCEXCL, and changes the line settings
 * last, so a port found busy keeps the settings its holder chose. The descriptor is non-blocking,
 * so Write and Read retry short system calls and leave the waiting to Wait, which turns poll's
 * answer into a PortResult.
 */
#include "backends/modem/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "backends/modem/modem_errors.h"

namespace netconnect::backends {

Result<std::unique_ptr<SerialPort>> SerialPort::Open(const std::string& path) {
  const auto busy = [&](pid_t holder) {
    const int code = ModemBusy(holder);
    return Fail(Failure{code, path + ": " + ModemErrorText(code)});
  };
  PortLock::Outcome outcome = PortLock::Outcome::NoLockFiles;
  pid_t holder = 0;
  // This local owns the lock until the SerialPort takes it over, so a failure return further down
  // also removes the lock file.
  auto lock = PortLock::Acquire(path, outcome, holder);
  if (outcome == PortLock::Outcome::Busy) return busy(holder);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // TIOCEXCL of a holder that keeps no lock file.
    if (errno == EBUSY) return busy(0);
    return Fail(Failure{ModemOpenFailed(errno), path + ": " + std::strerror(errno) +
                                                    (errno == EACCES ? " (is the user in the port's group?)" : "")});
  }
  termios tio{};
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
    close(fd);
    return Fail(Failure{kModemNotSerial, path + " is not a serial port"});
  }
  // An flock does not tell who holds it, hence holder 0.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return busy(0);
  }
  // Later opens of the port fail with EBUSY (for all but the privileged).
  ioctl(fd, TIOCEXCL);
  cfmakeraw(&tio);
  // CSIZE is a field of several bits and must be cleared before CS8 is set. HUPCL drops DTR on the
  // last close unless KeepLineOnClose was called.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    // Built before close, which may overwrite errno.
    Failure failure{ModemOpenFailed(errno), path + ": " + std::strerror(errno)};
    close(fd);
    return Fail(std::move(failure));
  }
  // What a previous user left unread is not an answer to us.
  tcflush(fd, TCIOFLUSH);
  return std::unique_ptr<SerialPort>(new SerialPort(path, fd, std::move(lock)));
}

SerialPort::~SerialPort() {
  // The exclusive mark belongs to the terminal, not to this descriptor. m_lock is destroyed after
  // this body, so the lock file outlasts the open port.
  ioctl(m_fd, TIOCNXCL);
  close(m_fd);
}

PortResult SerialPort::Wait(short events, Clock::time_point deadline, int cancelFd) {
  for (;;) {
    // A deadline that has passed still looks once at what is there.
    const auto left =
        std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
    // The time left is rounded up, so 0.4 ms polls for 1 ms instead of spinning at 0. With 150 s
    // left the rounds are 60, 60 and 30 s.
    pollfd fds[2] = {{m_fd, events, 0}, {cancelFd, POLLIN, 0}};
    const int n = poll(fds, cancelFd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return PortResult::Failed;
    if (n == 0) {
      if (Clock::now() >= deadline) return PortResult::Timeout;
      continue;
    }
    // Cancel wins over data, and data over a hang-up, so bytes that came before the line dropped
    // can still be read.
    if (cancelFd >= 0 && fds[1].revents != 0) return PortResult::Cancelled;
    if ((fds[0].revents & events) != 0) return PortResult::Ok;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return PortResult::HangUp;
  }
}

// Tries the port before it waits. After a timeout or cancel part of `bytes` may already be sent,
// and the result does not say how much.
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

// Appends what one read yields, at most 512 bytes, so a 700-byte backlog takes two calls.
PortResult SerialPort::Read(std::string& out, Clock::time_point deadline, int cancelFd) {
  for (;;) {
    if (const PortResult r = Wait(POLLIN, deadline, cancelFd); r != PortResult::Ok) return r;
    char chunk[512];
    const ssize_t n = read(m_fd, chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<std::size_t>(n));
      return PortResult::Ok;
    }
    // With VMIN 0 an empty queue can also read as 0 bytes; this means a hang-up only because Wait
    // has just reported input.
    if (n == 0) return PortResult::HangUp;
    if (errno == EINTR || errno == EAGAIN) continue;
    return errno == EIO ? PortResult::HangUp : PortResult::Failed;
  }
}

PortResult SerialPort::WaitReadable(Clock::time_point deadline, int wakeFd) { return Wait(POLLIN, deadline, wakeFd); }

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
