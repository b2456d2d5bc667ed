#include "backends/modem/at_channel.h"

#include <algorithm>
#include <utility>

#include "backends/modem/at_fields.h"

namespace netconnect::backends {

namespace {

// Beyond these an answer is noise, not an answer.
constexpr std::size_t kLongestLine = 2048;
constexpr std::size_t kMostLines = 64;
// Unsolicited codes nobody takes are dropped oldest first beyond this.
constexpr std::size_t kMostQueued = 256;
// How long the modem must stay silent before a resynchronising AT, and how often a
// stray code may turn up again before resynchronising gives up.
constexpr auto kQuiet = std::chrono::milliseconds(100);
constexpr int kResyncTries = 3;
// Reads of what has already arrived before a command; each takes at least a byte.
constexpr int kMostArrivedReads = 64;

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

bool EqualNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// "+CSQ: 21,99", "^RSSI:12", "*EMRDY: 1": a line of somebody's prefix.
bool LooksPrefixed(std::string_view line) {
  return !line.empty() && std::string_view("+^*$%#").find(line.front()) != std::string_view::npos;
}

// Takes the next complete line out of `pending`; false when none is complete. Lines end
// at CR or LF; the empty ones between "\r\n" pairs come out empty.
bool NextLine(std::string& pending, std::string& line) {
  const std::size_t end = pending.find_first_of("\r\n");
  if (end == std::string::npos) return false;
  line = std::string(TrimAt(std::string_view(pending).substr(0, end)));
  pending.erase(0, end + 1);
  return true;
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

std::string OwnPrefixOf(std::string_view command) {
  if (!StartsWithNoCase(command, "AT") || command.size() < 3 || !LooksPrefixed(command.substr(2))) return {};
  const std::string_view name = command.substr(2);
  return std::string(name.substr(0, name.find_first_of("?=; "))) + ":";
}

bool IsDialCommand(std::string_view command) {
  return StartsWithNoCase(command, "ATD") || EqualNoCase(TrimAt(command), "ATA");
}

void AtChannel::Unsolicited(std::string line) {
  if (m_unsolicited.size() == kMostQueued) m_unsolicited.erase(m_unsolicited.begin());
  m_unsolicited.push_back(std::move(line));
}

std::vector<std::string> AtChannel::TakeUnsolicited() { return std::exchange(m_unsolicited, {}); }

void AtChannel::SortIdleLines() {
  for (std::string line; NextLine(m_pending, line);) {
    if (line.empty()) continue;
    if (const auto final = FinalResultOf(line)) {
      // Nobody's answer: the channel no longer knows which command a code belongs to.
      m_outOfStep = true;
      // A call's end or a ring is news all the same.
      if (final->DialOnly()) Unsolicited(std::move(line));
      continue;
    }
    Unsolicited(std::move(line));
  }
  if (m_pending.size() > kLongestLine) {
    m_pending.clear();
    m_outOfStep = true;
  }
}

PortResult AtChannel::ReadIdle(Clock::time_point deadline, int cancelFd) {
  const PortResult r = m_link.Read(m_pending, deadline, cancelFd);
  if (r == PortResult::Ok) SortIdleLines();
  return r;
}

bool AtChannel::Resynchronise(std::chrono::milliseconds timeout, int cancelFd) {
  for (int attempt = 0; attempt < kResyncTries && m_outOfStep; ++attempt) {
    // What the modem still says of an earlier command comes out first.
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end && ReadIdle(std::min(end, Clock::now() + kQuiet), cancelFd) == PortResult::Ok) {
    }
    const AtReply reply = Run("AT", Clock::now() + timeout, AnswerForm::Prefixed, cancelFd);
    if (reply.failure != AtReply::Failure::None) return false;
    m_outOfStep = false;
    // A late code that answered this AT leaves AT's own OK to come: it must not be next.
    while (ReadIdle(Clock::now() + kQuiet, cancelFd) == PortResult::Ok) {
    }
  }
  return !m_outOfStep;
}

AtReply AtChannel::Command(const std::string& command, std::chrono::milliseconds timeout, AnswerForm form,
                           int cancelFd) {
  for (int i = 0; i < kMostArrivedReads && ReadIdle(Clock::now(), -1) == PortResult::Ok; ++i) {
  }
  if (m_outOfStep && !Resynchronise(timeout, cancelFd)) {
    AtReply reply;
    reply.failure = AtReply::Failure::Timeout;
    return reply;
  }
  return Run(command, Clock::now() + timeout, form, cancelFd);
}

AtReply AtChannel::Run(const std::string& command, Clock::time_point deadline, AnswerForm form, int cancelFd) {
  AtReply reply;
  const auto fail = [&](AtReply::Failure failure) {
    reply.failure = failure;
    m_outOfStep = true;
    return reply;
  };
  if (const PortResult w = m_link.Write(command + "\r", deadline, cancelFd); w != PortResult::Ok) {
    return fail(FailureOf(w));
  }
  const std::string prefix = OwnPrefixOf(command);
  const bool dial = IsDialCommand(command);
  bool echoSeen = false;
  for (;;) {
    for (std::string line; NextLine(m_pending, line);) {
      if (line.empty()) continue;
      if (!echoSeen && EqualNoCase(line, command)) {
        echoSeen = true;
        continue;
      }
      if (auto final = FinalResultOf(line); final && (dial || !final->DialOnly())) {
        reply.final = std::move(*final);
        return reply;
      }
      const bool own =
          (!prefix.empty() && StartsWithNoCase(line, prefix)) ||
          (form == AnswerForm::Bare && !LooksPrefixed(line) && !IsUnsolicited(line) && !FinalResultOf(line));
      if (!own) {
        Unsolicited(std::move(line));
        continue;
      }
      if (reply.lines.size() == kMostLines) return fail(AtReply::Failure::Garbage);
      reply.lines.push_back(std::move(line));
    }
    if (m_pending.size() > kLongestLine) {
      m_pending.clear();
      return fail(AtReply::Failure::Garbage);
    }
    if (const PortResult r = m_link.Read(m_pending, deadline, cancelFd); r != PortResult::Ok) {
      return fail(FailureOf(r));
    }
  }
}

}  // namespace netconnect::backends
