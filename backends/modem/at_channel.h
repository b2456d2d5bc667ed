#pragma once
// One AT command at a time over a byte link: the command is written, and lines are read
// until its final result code or the deadline. Each line is sorted by what it can be:
//
//  - the echo of the command (echo on or off are both understood): skipped;
//  - a final result code that can end this command: the end. CONNECT, NO CARRIER, BUSY,
//    NO ANSWER and NO DIALTONE end only a dial; before any other command they are
//    unsolicited (a call that ended, a ring in numeric form);
//  - an information line carrying the command's own prefix ("+CSQ:" for AT+CSQ): the
//    answer. A command of bare answers (AT+CIMI) also takes lines with no prefix at all;
//  - everything else: an unsolicited code, queued for TakeUnsolicited.
//
// Lines that arrive while no command runs are read by ReadIdle (and before every
// command): unsolicited codes are queued, and a final code that belongs to no command
// (a late answer, a stray NO CARRIER) is dropped. Such a code, a timeout or garbage all
// leave the channel out of step; the next command first resynchronises (quiet, then AT
// answered by OK), so that no answer is ever handed to the wrong command.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "backends/modem/at_answers.h"
#include "backends/modem/at_link.h"

namespace netconnect::backends {

struct AtReply {
  enum class Failure { None, Timeout, HangUp, Garbage, Cancelled, Io };
  Failure failure = Failure::None;
  FinalResult final;               // meaningful when failure is None
  std::vector<std::string> lines;  // the command's information lines
  bool Ok() const { return failure == Failure::None && final.Ok(); }
  // "OK", "+CME ERROR: 10", "timeout", "hang-up", ...
  std::string Describe() const;
};

// What a command's information lines look like.
enum class AnswerForm {
  Prefixed,  // only lines of its own prefix ("+CREG:" for AT+CREG?); none for AT, ATE0, ATD
  Bare,      // also lines without a prefix (AT+CIMI, AT+CGSN)
};

// The prefix of a command's own information lines: "+CSQ:" for "AT+CSQ", "+COPS:" for
// "AT+COPS=3,2"; empty for basic commands ("AT", "ATE0", "ATD*99#").
std::string OwnPrefixOf(std::string_view command);
// Whether the command dials or answers (ATD..., ATA), which CONNECT and NO CARRIER end.
bool IsDialCommand(std::string_view command);

class AtChannel {
 public:
  using Clock = AtLink::Clock;
  explicit AtChannel(AtLink& link) : m_link(link) {}

  AtReply Command(const std::string& command, std::chrono::milliseconds timeout, AnswerForm form = AnswerForm::Prefixed,
                  int cancelFd = -1);
  // Reads what arrives until `deadline` (what is there already when it is past) with no
  // command running. Ok when something was read.
  PortResult ReadIdle(Clock::time_point deadline, int cancelFd);
  // The unsolicited codes read so far, oldest first; the queue is emptied.
  std::vector<std::string> TakeUnsolicited();
  // Whether the next command resynchronises first.
  bool OutOfStep() const { return m_outOfStep; }
  // Drops what arrives until nothing has come for `quiet`, or `most` has passed.
  void DiscardUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds most);

 private:
  bool Resynchronise(std::chrono::milliseconds timeout, int cancelFd);
  AtReply Run(const std::string& command, Clock::time_point deadline, AnswerForm form, int cancelFd);
  void Unsolicited(std::string line);
  // Sorts the complete lines read while no command runs.
  void SortIdleLines();

  AtLink& m_link;
  std::string m_pending;  // bytes read past the last complete line
  std::vector<std::string> m_unsolicited;
  bool m_outOfStep = false;
};

}  // namespace netconnect::backends
