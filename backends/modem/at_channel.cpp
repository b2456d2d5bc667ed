#include "backends/modem/at_channel.h"

#include <algorithm>

#include "backends/modem/at_fields.h"

namespace netconnect::backends {

namespace {

// Beyond these an answer is noise, not an answer.
constexpr std::size_t kLongestLine = 2048;
constexpr std::size_t kMostLines = 64;

AtReply::Failure FailureOf(PortResult r) {
  switch (r) {
    case PortResult::Timeout:
      return AtReply::Failure::Timeout;
    case PortResult::HangUp:
      return AtReply::Failure::HangUp;
    case PortResult::Cancelled:
      return AtReply::Failure::Cancelled;
    default:
      return AtReply::Failure::Io;
  }
}

}  // namespace

std::string AtReply::Describe() const {
  switch (failure) {
    case Failure::None:
      return final.text;
    case Failure::Timeout:
      return "timeout";
    case Failure::HangUp:
      return "hang-up";
    case Failure::Garbage:
      return "garbage";
    case Failure::Cancelled:
      return "cancelled";
    case Failure::Io:
      return "port error";
  }
  return "";
}

void AtChannel::DiscardUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds most) {
  const auto end = SerialPort::Clock::now() + most;
  m_pending.clear();
  for (;;) {
    const auto deadline = std::min(end, SerialPort::Clock::now() + quiet);
    if (m_port.Read(m_pending, deadline, -1) != PortResult::Ok || SerialPort::Clock::now() >= end) break;
    m_pending.clear();
  }
  m_pending.clear();
}

AtReply AtChannel::Command(const std::string& command, std::chrono::milliseconds timeout, std::string_view answerPrefix,
                           int cancelFd) {
  const auto deadline = SerialPort::Clock::now() + timeout;
  AtReply reply;
  if (const PortResult w = m_port.Write(command + "\r", deadline, cancelFd); w != PortResult::Ok) {
    reply.failure = FailureOf(w);
    return reply;
  }
  bool echoSeen = false;
  for (;;) {
    // Lines end at CR or LF; the empty ones between "\r\n" pairs are skipped.
    for (std::size_t end; (end = m_pending.find_first_of("\r\n")) != std::string::npos;) {
      const std::string line(TrimAt(std::string_view(m_pending).substr(0, end)));
      m_pending.erase(0, end + 1);
      if (line.empty()) continue;
      if (!echoSeen && line == command) {
        echoSeen = true;
        continue;
      }
      if (auto final = FinalResultOf(line)) {
        reply.final = std::move(*final);
        return reply;
      }
      const bool answer = !answerPrefix.empty() && line.compare(0, answerPrefix.size(), answerPrefix) == 0;
      if (!answer && IsUnsolicited(line)) continue;
      if (reply.lines.size() == kMostLines) {
        reply.failure = AtReply::Failure::Garbage;
        return reply;
      }
      reply.lines.push_back(line);
    }
    if (m_pending.size() > kLongestLine) {
      reply.failure = AtReply::Failure::Garbage;
      return reply;
    }
    if (const PortResult r = m_port.Read(m_pending, deadline, cancelFd); r != PortResult::Ok) {
      reply.failure = FailureOf(r);
      return reply;
    }
  }
}

}  // namespace netconnect::backends
