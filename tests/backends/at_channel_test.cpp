// The AT channel on a table of peers in memory: which line of what a modem sends is the
// command's answer, which its final code and which an unsolicited code, and how a code
// that belongs to no command makes the channel resynchronise before the next one.
#include "backends/modem/at_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/backends/case_label.h"
#include "tests/backends/scripted_link.h"

namespace netconnect::test {
namespace {

using namespace netconnect::backends;
using namespace std::chrono_literals;
using Kind = FinalResult::Kind;
using Failure = AtReply::Failure;

// One row: a command, the bytes that come back and what Command must make of them. The rows are
// initialised by position, so a field inserted in the middle shifts the values of every row. The
// defaults describe a plain success: a row that stops early expects no lines and no unsolicited
// codes.
struct ChannelCase {
  const char* label;
  const char* command;
  std::string peer;  // what the peer sends after the command
  AnswerForm form = AnswerForm::Prefixed;
  // With anything but None the test leaves kind and code uncompared; a timeout row writes Kind::Ok
  // and -1 only to reach the lines that follow by position.
  Failure failure = Failure::None;
  Kind kind = Kind::Ok;
  // -1 means the final code carried no number: "+CME ERROR" expects -1, "+CME ERROR 10" expects
  // 10.
  int code = -1;
  // In order of arrival, without line ends and in the peer's own letter case: "+csq: 20,99" is
  // matched to AT+CSQ but not rewritten.
  std::vector<std::string> lines = {};
  // Compared even when empty, so a row that leaves it out still asserts that nothing was set aside
  // as unsolicited.
  std::vector<std::string> unsolicited = {};
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.label; }

class AtChannelLines : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(AtChannelLines, AreSortedIntoAnswerFinalCodeAndUnsolicited) {
  const auto& c = GetParam();
  ScriptedLink link({{c.command, c.peer}});
  AtChannel channel(link);
  const AtReply reply = channel.Command(c.command, 1s, c.form);
  // Fatal, because the final code compared below means nothing once the outcome itself is a
  // different one.
  ASSERT_EQ(reply.failure, c.failure) << reply.Describe();
  if (c.failure == Failure::None) {
    EXPECT_EQ(reply.final.kind, c.kind) << reply.final.text;
    EXPECT_EQ(reply.final.code, c.code);
  }
  // Checked after failures as well: a command that times out still returns what had arrived, as in
  // answer_without_final, where "+CSQ: 20,99" came but no OK did.
  EXPECT_EQ(reply.lines, c.lines);
  EXPECT_EQ(channel.TakeUnsolicited(), c.unsolicited);
}

// The same text changes its role with the command: CONNECT ends ATD*99#, but during AT+CREG? it is
// set aside with RING and BUSY. Numeric final codes end in a bare carriage return: 0 is Ok, 4 is
// Error and 6 is NoDialtone. An echoed command lands in neither list. The 3000 characters without
// a line end must give Garbage, where an empty reply gives Timeout.
INSTANTIATE_TEST_SUITE_P(
    Table, AtChannelLines,
    ::testing::Values(
        ChannelCase{"echo_skipped",
                    "AT+CSQ",
                    "AT+CSQ\r\r\n+CSQ: 20,99\r\n\r\nOK\r\n",
                    AnswerForm::Prefixed,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"+CSQ: 20,99"}},
        ChannelCase{"same_prefix_code_before_answer_both_kept",
                    "AT+CSQ",
                    "\r\n+CSQ: 5,99\r\n\r\n+CSQ: 20,99\r\n\r\nOK\r\n",
                    AnswerForm::Prefixed,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"+CSQ: 5,99", "+CSQ: 20,99"}},
        ChannelCase{"no_carrier_before_answer_is_unsolicited",
                    "AT+CPIN?",
                    "\r\nNO CARRIER\r\n\r\n+CPIN: READY\r\n\r\nOK\r\n",
                    AnswerForm::Prefixed,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"+CPIN: READY"},
                    {"NO CARRIER"}},
        ChannelCase{"ring_busy_connect_are_no_final_of_a_query",
                    "AT+CREG?",
                    "\r\nRING\r\n\r\nBUSY\r\n\r\nCONNECT\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n",
                    AnswerForm::Prefixed,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"+CREG: 0,1"},
                    {"RING", "BUSY", "CONNECT"}},
        ChannelCase{"other_prefix_is_unsolicited",
                    "AT+CSQ",
                    "\r\n+CREG: 5\r\n\r\nvendor text\r\n\r\n+CSQ: 1,2\r\nOK\r\n",
                    AnswerForm::Prefixed,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"+CSQ: 1,2"},
                    {"+CREG: 5", "vendor text"}},
        ChannelCase{"prefix_in_lower_case",
                    "AT+CSQ",
                    "\r\n+csq: 20,99\r\n\r\nok\r\n",
                    AnswerForm::Prefixed,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"+csq: 20,99"}},
        ChannelCase{"bare_answer",
                    "AT+CIMI",
                    "\r\nRING\r\n\r\n+CREG: 5\r\n\r\n232030123456789\r\n\r\nOK\r\n",
                    AnswerForm::Bare,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"232030123456789"},
                    {"RING", "+CREG: 5"}},
        ChannelCase{"bare_command_takes_its_own_prefix",
                    "AT+CIMI",
                    "\r\n+CIMI: 232030123456789\r\n\r\nOK\r\n",
                    AnswerForm::Bare,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"+CIMI: 232030123456789"}},
        ChannelCase{"dial_connect", "ATD*99#", "\r\nCONNECT 150000000\r\n", AnswerForm::Prefixed, Failure::None,
                    Kind::Connect},
        ChannelCase{"dial_no_carrier", "ATD*99#", "\r\nNO CARRIER\r\n", AnswerForm::Prefixed, Failure::None,
                    Kind::NoCarrier},
        ChannelCase{"dial_no_dialtone_numeric", "ATD*99#", "6\r", AnswerForm::Prefixed, Failure::None,
                    Kind::NoDialtone},
        ChannelCase{"cme_error_without_colon", "AT+CPIN?", "\r\n+CME ERROR\r\n", AnswerForm::Prefixed, Failure::None,
                    Kind::CmeError},
        ChannelCase{"cme_error_number_without_colon", "AT+CPIN?", "\r\n+CME ERROR 10\r\n", AnswerForm::Prefixed,
                    Failure::None, Kind::CmeError, 10},
        ChannelCase{"cms_error", "AT+CMGS", "\r\n+CMS ERROR: 500\r\n", AnswerForm::Prefixed, Failure::None,
                    Kind::CmsError, 500},
        ChannelCase{"command_not_support", "AT+CEREG?", "\r\nCOMMAND NOT SUPPORT\r\n", AnswerForm::Prefixed,
                    Failure::None, Kind::NotSupported},
        ChannelCase{"lower_case_error", "AT+CEREG?", "\r\nerror\r\n", AnswerForm::Prefixed, Failure::None, Kind::Error},
        ChannelCase{"numeric_ok_after_answer",
                    "AT+CSQ",
                    "+CSQ: 20,99\r\n0\r",
                    AnswerForm::Prefixed,
                    Failure::None,
                    Kind::Ok,
                    -1,
                    {"+CSQ: 20,99"}},
        ChannelCase{"numeric_error", "AT+CEREG?", "4\r", AnswerForm::Prefixed, Failure::None, Kind::Error},
        ChannelCase{"silence", "AT+CSQ", "", AnswerForm::Prefixed, Failure::Timeout},
        ChannelCase{"answer_without_final",
                    "AT+CSQ",
                    "\r\n+CSQ: 20,99\r\n",
                    AnswerForm::Prefixed,
                    Failure::Timeout,
                    Kind::Ok,
                    -1,
                    {"+CSQ: 20,99"}},
        ChannelCase{"overlong_line", "AT+CSQ", std::string(3000, 'x'), AnswerForm::Prefixed, Failure::Garbage}),
    CaseLabel{});

// The channel keeps both "+CSQ:" lines, since by prefix alone an unsolicited report looks like the
// answer. The choice falls to LineWith, which has to return the later one: rssi 20, not 5.
TEST(AtChannel, TheLastLineOfTheCommandsPrefixIsItsAnswer) {
  ScriptedLink link({{"AT+CSQ", std::string("\r\n+CSQ: 5,99\r\n\r\n+CSQ: 20,99\r\n\r\nOK\r\n")}});
  AtChannel channel(link);
  const AtReply reply = channel.Command("AT+CSQ", 1s);
  ASSERT_TRUE(reply.Ok());
  const auto line = LineWith(reply.lines, "+CSQ:");
  ASSERT_TRUE(line);
  EXPECT_EQ(SignalOf(*line)->rssi, 20);
}

// One row of bytes that arrive between two commands, with the effect they must have on the second.
struct StrayCase {
  const char* label;
  std::string between;  // what the peer sends while no command runs
  // True as soon as the bytes hold a final code, even behind an ordinary line as in late_answer;
  // unsolicited codes alone must not cost an extra AT.
  bool resync;
  // A stray OK, ERROR or 0 leaves no trace here, whereas NO CARRIER both forces the
  // resynchronisation and is kept, so the end of a call still gets reported.
  std::vector<std::string> unsolicited;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.label; }

class AtChannelStrays : public ::testing::TestWithParam<StrayCase> {};

// The final code of nobody's command is dropped and an AT answered by OK comes before the
// next command, whose answer stays its own.
TEST_P(AtChannelStrays, AFinalCodeOfNoCommandResynchronises) {
  const auto& c = GetParam();
  // The rows that resynchronise count on the link answering a bare AT without an entry here; the
  // timeout test below scripts AT with an empty reply to keep it silent.
  ScriptedLink link({{"AT+CPIN?", "\r\n+CPIN: READY\r\n\r\nOK\r\n"}, {"AT+CSQ", "\r\n+CSQ: 20,99\r\n\r\nOK\r\n"}});
  AtChannel channel(link);
  // Must finish first: only then does what is queued next belong to no command.
  ASSERT_TRUE(channel.Command("AT+CPIN?", 1s).Ok());
  link.Queue(c.between);
  const AtReply reply = channel.Command("AT+CSQ", 1s);
  ASSERT_TRUE(reply.Ok()) << reply.Describe();
  // In late_answer the leftover "+CPIN: READY" must not slip into this reply.
  EXPECT_EQ(reply.lines, std::vector<std::string>{"+CSQ: 20,99"});
  const std::vector<std::string> expected =
      c.resync ? std::vector<std::string>{"AT+CPIN?", "AT", "AT+CSQ"} : std::vector<std::string>{"AT+CPIN?", "AT+CSQ"};
  // Compares the whole sequence, so a missing AT, a needless one or one sent after AT+CSQ fails
  // alike.
  EXPECT_EQ(link.Written(), expected);
  EXPECT_EQ(channel.TakeUnsolicited(), c.unsolicited);
  EXPECT_FALSE(channel.OutOfStep());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AtChannelStrays,
    ::testing::Values(StrayCase{"stray_ok", "\r\nOK\r\n", true, {}},
                      StrayCase{"stray_error", "\r\nERROR\r\n", true, {}},
                      StrayCase{"late_answer", "\r\n+CPIN: READY\r\n\r\nOK\r\n", true, {"+CPIN: READY"}},
                      StrayCase{"call_ended", "\r\nNO CARRIER\r\n", true, {"NO CARRIER"}},
                      StrayCase{"numeric_ok", "0\r", true, {}},
                      StrayCase{"unsolicited_only", "\r\n+CREG: 5\r\n\r\nRING\r\n", false, {"+CREG: 5", "RING"}}),
    CaseLabel{});

// Two silent exchanges in a row: the first puts the channel out of step, the second shows that a
// failed resynchronisation keeps it there.
TEST(AtChannel, ATimeoutLeavesTheChannelOutOfStepUntilAnAtIsAnswered) {
  ScriptedLink link({{"AT+CIMI", std::string()}, {"AT", std::string()}});
  AtChannel channel(link);
  EXPECT_EQ(channel.Command("AT+CIMI", 1s, AnswerForm::Bare).failure, Failure::Timeout);
  EXPECT_TRUE(channel.OutOfStep());
  // The AT of resynchronisation meets silence too: no command goes out after it.
  EXPECT_EQ(channel.Command("AT+CSQ", 1s).failure, Failure::Timeout);
  // AT+CSQ is absent although it was asked for: the Timeout its caller got is that of the AT sent
  // ahead of it.
  EXPECT_EQ(link.Written(), (std::vector<std::string>{"AT+CIMI", "AT"}));
  // Merely trying does not clear the state; the AT has to be answered.
  EXPECT_TRUE(channel.OutOfStep());
}

// The prefix is the command without its AT, cut at "?" or "=" and closed by a colon: "AT+COPS=3,2"
// gives "+COPS:". The leading sign stays, be it + or ^, and a command with neither has an empty
// prefix. ATA counts as dialling too, in either letter case.
TEST(AtChannel, OwnPrefixAndDialAreReadFromTheCommand) {
  EXPECT_EQ(OwnPrefixOf("AT+CSQ"), "+CSQ:");
  EXPECT_EQ(OwnPrefixOf("AT+CREG?"), "+CREG:");
  EXPECT_EQ(OwnPrefixOf("AT+COPS=3,2"), "+COPS:");
  EXPECT_EQ(OwnPrefixOf("AT^SYSINFO"), "^SYSINFO:");
  EXPECT_EQ(OwnPrefixOf("ATE0"), "");
  EXPECT_EQ(OwnPrefixOf("AT"), "");
  EXPECT_TRUE(IsDialCommand("ATD*99#"));
  EXPECT_TRUE(IsDialCommand("ata"));
  EXPECT_FALSE(IsDialCommand("AT+CSQ"));
}

}  // namespace
}  // namespace netconnect::test
