#pragma once
// A serial port opened for an AT modem: raw 8N1 at 115200, no flow control, no echo
// by the line discipline, non-blocking, not our controlling terminal. Reads and writes
// wait with poll until a deadline, and a second descriptor (a cancel eventfd) can cut
// any wait short. A port that hangs up (EIO, POLLHUP, end of file) is an error of the
// call, never a hang.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace netconnect::backends {

enum class PortResult { Ok, Timeout, HangUp, Cancelled, Failed };

class SerialPort {
 public:
  using Clock = std::chrono::steady_clock;
  static std::unique_ptr<SerialPort> Open(const std::string& path, std::string& error);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  PortResult Write(const std::string& bytes, Clock::time_point deadline, int cancelFd);
  // Appends what has arrived (at least one byte on Ok) to `out`.
  PortResult Read(std::string& out, Clock::time_point deadline, int cancelFd);
  // Leaves DTR up when the port closes, so a data call outlives this plugin's use of it.
  void KeepLineOnClose();
  // Drops DTR for a moment, which hangs up a modem in data mode; false where the port has no DTR.
  bool PulseDtr();
  const std::string& Path() const { return m_path; }

 private:
  SerialPort(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
  PortResult Wait(short events, Clock::time_point deadline, int cancelFd);
  std::string m_path;
  int m_fd;
};

}  // namespace netconnect::backends
