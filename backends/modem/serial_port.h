#pragma once
// A serial port opened for an AT modem: raw 8N1 at 115200, no flow control, no echo
// by the line discipline, non-blocking, not our controlling terminal. Reads and writes
// wait with poll until a deadline, and a second descriptor (a cancel eventfd) can cut
// any wait short. A port that hangs up (EIO, POLLHUP, end of file) is an error of the
// call, never a hang.
//
// The port is ours alone while open: its UUCP lock file (port_lock.h), an flock on it
// and TIOCEXCL. A port another process holds is refused at once, naming that process
// when its lock file does.

#include <netconnect/export.h>
#include <netconnect/util/result.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "backends/modem/at_link.h"
#include "backends/modem/port_lock.h"

namespace netconnect::backends {

class NC_VISIBLE SerialPort final : public AtLink {
 public:
  // The open port, or why it did not open: a code of modem_errors.h and a text naming the port.
  static Result<std::unique_ptr<SerialPort>> Open(const std::string& path);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  PortResult Write(const std::string& bytes, Clock::time_point deadline, int cancelFd) override;
  PortResult Read(std::string& out, Clock::time_point deadline, int cancelFd) override;
  // Waits until something has arrived, `wakeFd` turns readable or `deadline` passes;
  // reads nothing.
  PortResult WaitReadable(Clock::time_point deadline, int wakeFd);
  // Leaves DTR up when the port closes, so a data call outlives this plugin's use of it.
  void KeepLineOnClose();
  // Drops DTR for a moment, which hangs up a modem in data mode; false where the port has no DTR.
  bool PulseDtr();
  const std::string& Path() const { return m_path; }

 private:
  SerialPort(std::string path, int fd, std::unique_ptr<PortLock> lock)
      : m_path(std::move(path)), m_fd(fd), m_lock(std::move(lock)) {}
  PortResult Wait(short events, Clock::time_point deadline, int cancelFd);
  std::string m_path;
  int m_fd;
  std::unique_ptr<PortLock> m_lock;  // null where the system keeps no lock files
};

}  // namespace netconnect::backends
