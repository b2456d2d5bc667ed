#pragma once
// One AT command at a time over a serial port: the command is written, and lines are
// read until its final result code or the deadline. On the way, an echo of the command
// is skipped (echo on or off are both understood), unsolicited result codes are dropped,
// and everything else is the command's information lines. The channel never reads an
// answer that was not its command's: after any failure (timeout, hang-up, garbage) the
// session that owns it is finished.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "backends/modem/at_answers.h"
#include "backends/modem/serial_port.h"

namespace netconnect::backends {

struct AtReply {
  enum class Failure { None, Timeout, HangUp, Garbage, Cancelled, Io };
  Failure failure = Failure::None;
  FinalResult final;               // meaningful when failure is None
  std::vector<std::string> lines;  // information lines
  bool Ok() const { return failure == Failure::None && final.Ok(); }
  // "OK", "+CME ERROR: 10", "timeout", "hang-up", ...
  std::string Describe() const;
};

class AtChannel {
 public:
  explicit AtChannel(SerialPort& port) : m_port(port) {}

  // `answerPrefix` ("+CREG:"): lines starting with it are the answer even where they look
  // unsolicited. `cancelFd` >= 0 ends the wait with Failure::Cancelled when readable.
  AtReply Command(const std::string& command, std::chrono::milliseconds timeout, std::string_view answerPrefix = {},
                  int cancelFd = -1);
  // Drops what arrives until nothing has come for `quiet`, or `most` has passed.
  void DiscardUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds most);

 private:
  SerialPort& m_port;
  std::string m_pending;  // bytes read past the last complete line
};

}  // namespace netconnect::backends
