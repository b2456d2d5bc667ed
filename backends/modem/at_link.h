#pragma once
// The byte stream an AT channel talks over: a serial port, or a scripted stream in the
// fuzz target. Reads and writes wait until a deadline (a deadline already past still
// takes what has arrived), and a cancel descriptor that turns readable cuts any wait short.

#include <chrono>
#include <string>

namespace netconnect::backends {

enum class PortResult { Ok, Timeout, HangUp, Cancelled, Failed };

class AtLink {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~AtLink() = default;
  virtual PortResult Write(const std::string& bytes, Clock::time_point deadline, int cancelFd) = 0;
  // Appends what has arrived (at least one byte on Ok) to `out`.
  virtual PortResult Read(std::string& out, Clock::time_point deadline, int cancelFd) = 0;
};

}  // namespace netconnect::backends
