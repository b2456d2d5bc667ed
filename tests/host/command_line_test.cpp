// The command-line reader against the command model, in-process: what it accepts,
// where each word goes, and the one-line reason for what it refuses.
#include "host/cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/cli/command.h"
#include "host/cli/suggestions.h"

namespace {

using netconnect::host::ReadCommandLine;
using netconnect::host::UsageError;

// One refused command line. The words are those after the program's name, and the message is
// compared whole with what() of the UsageError, so a changed wording in the reader breaks its row.
struct Refused {
  const char* what;
  std::vector<std::string> words;
  std::string message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Refused. Without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.what; }

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

// The reader must throw. A normal return reaches ADD_FAILURE, and an exception of an unrelated
// type passes the catch and is failed by GoogleTest itself.
TEST_P(RefusedCommandLine, NamesWhatItRefuses) {
  try {
    ReadCommandLine(GetParam().words);
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// A command's option is refused before the command is read, and then without naming a command;
// after it the message ends in "for status". In too_many_words, param has room for "real" and "1",
// so the quoted '2' is the third word and not the limit repeated.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    ::testing::Values(
        Refused{"unknown_short_option", {"-V"}, "unknown option -V"},
        Refused{"unknown_option_before_command", {"-x", "status"}, "unknown option -x"},
        Refused{"command_option_before_command", {"--type", "wlan", "connect"}, "unknown option --type"},
        Refused{"option_of_another_command", {"status", "--type", "wlan"}, "unknown option --type for status"},
        Refused{"dashes_forgotten",
                {"devices", "via-handles"},
                "devices takes no words, not 'via-handles' (did you mean --via-handles?)"},
        Refused{"extra_words", {"identity", "foo", "bar"}, "identity takes no words, not 'foo' 'bar'"},
        Refused{"extra_after_options", {"connect", "--type", "wlan", "extra"}, "connect takes no words, not 'extra'"},
        Refused{"too_many_words", {"param", "real", "1", "2"}, "param takes at most 2, not '2'"},
        Refused{"unknown_command", {"frobnicate"}, "unknown command 'frobnicate'"},
        Refused{"value_missing", {"connect", "--type"}, "--type needs a value"},
        Refused{"value_for_a_flag", {"--json=yes", "identity"}, "--json takes no value"}),
    [](const auto& test) { return std::string(test.param.what); });

// The same text means two things by its place: after "--" the word "--json" is a positional of
// convert, and the run's own --json flag stays off.
TEST(CommandLine, DoubleDashEndsTheOptions) {
  const auto line = ReadCommandLine({"convert", "--selector", "65001", "--", "--json"});
  ASSERT_NE(line.command, nullptr);
  EXPECT_EQ(line.command->name, "convert");
  EXPECT_FALSE(line.global.Flag("--json"));
  EXPECT_EQ(line.args.Positionals(), std::vector<std::string>{"--json"});
  EXPECT_EQ(line.args.Value("--selector"), "65001");
}

TEST(CommandLine, RunOptionsStandAnywhereBeforeTheDoubleDash) {
  const auto line = ReadCommandLine({"--trace", "features", "--feature=Roam", "--check", "Roam", "--json"});
  EXPECT_TRUE(line.global.Flag("--json"));
  EXPECT_EQ(line.global.Values("--feature"), std::vector<std::string>{"Roam"});
  EXPECT_EQ(line.args.Value("--check"), "Roam");
  // Handed on to the tour's steps in the order given.
  EXPECT_EQ(line.global.AsWords(), (std::vector<std::string>{"--trace", "--feature", "Roam", "--json"}));
}

// A dash before a digit does not make an option, so -1 stays a positional, while -h right after it
// is read as --help.
TEST(CommandLine, NegativeNumbersAreWordsAndShortOptionsTakeValues) {
  const auto line = ReadCommandLine({"param", "numeric", "-1", "-h"});
  EXPECT_EQ(line.args.Positionals(), (std::vector<std::string>{"numeric", "-1"}));
  EXPECT_TRUE(line.global.Flag("--help"));
}

// A line with options alone is not an error. Callers must test the command for null before they
// use it.
TEST(CommandLine, NoCommandIsNull) {
  const auto line = ReadCommandLine({"--json"});
  EXPECT_EQ(line.command, nullptr);
}

// Twenty nines are about 1e20, above the 64-bit unsigned limit of about 1.8e19. Reading the line
// succeeds; the refusal comes only when the value is asked for as a number.
TEST(CommandLine, NumbersThatDoNotFitAreOutOfRange) {
  const auto line = ReadCommandLine({"watch", "--timeout", "99999999999999999999"});
  EXPECT_THROW(line.args.Number("--timeout"), UsageError);
}

TEST(CommandLine, AskingForAnUndeclaredOptionIsAFaultOfOurs) {
  const auto line = ReadCommandLine({"status"});
  EXPECT_THROW(line.args.Flag("--bogus"), std::logic_error);
}

}  // namespace

// ---- "did you mean": the closest word, by edits with a swap of neighbours as one ----

struct Distance {
  const char* a;
  const char* b;
  std::size_t edits;
};

class EditDistances : public ::testing::TestWithParam<Distance> {};

// Each pair is measured in both directions, so a table row needs to be written only once.
TEST_P(EditDistances, CountInsertionsDeletionsSubstitutionsAndSwaps) {
  EXPECT_EQ(netconnect::host::EditDistance(GetParam().a, GetParam().b), GetParam().edits);
  EXPECT_EQ(netconnect::host::EditDistance(GetParam().b, GetParam().a), GetParam().edits) << "symmetric";
}

// "stauts" becomes "status" by one swap of u and t, which would be two substitutions otherwise.
// "abc" to "ca" is 3 and not 2: dropping b and then swapping a and c would edit between swapped
// letters, which this distance does not allow.
INSTANTIATE_TEST_SUITE_P(Cases, EditDistances,
                         ::testing::Values(Distance{"stauts", "status", 1}, Distance{"", "abc", 3},
                                           Distance{"kitten", "sitting", 3}, Distance{"ab", "ba", 1},
                                           Distance{"--jsn", "--json", 1}, Distance{"same", "same", 0},
                                           Distance{"abc", "ca", 3}));

TEST(DidYouMean, NamesTheClosestCandidateOnlyWhenItIsClose) {
  const std::vector<std::string> commands = {"status", "settings", "serve", "devices"};
  EXPECT_EQ(netconnect::host::ClosestWord("stauts", commands), "status");
  EXPECT_EQ(netconnect::host::ClosestWord("devics", commands), "devices");
  EXPECT_EQ(netconnect::host::ClosestWord("frobnicate", commands), std::nullopt);
  // Both candidates are one edit away, so this also fixes that the first of equals wins.
  EXPECT_EQ(netconnect::host::ClosestWord("x", {"y", "z"}), "y") << "one edit is allowed even for a short word";
  EXPECT_EQ(netconnect::host::DidYouMean("sttus", commands), " (did you mean 'status'?)");
  EXPECT_EQ(netconnect::host::DidYouMean("zzzzzz", commands), "");
  // The last two bytes are one UTF-8 letter outside ASCII; they must pass through unchanged, since
  // lowering single bytes could break the sequence.
  EXPECT_EQ(netconnect::host::LowerAscii("WLAN Dialup-ALT \xC3\x84"), "wlan dialup-alt \xC3\x84");
}

// Which runs start without a thread for their signals: those that print and end. A run
// that waits (or a line that cannot be read, or the tour it defaults to) keeps one.
struct SignalThreadCase {
  const char* what;
  std::vector<std::string> words;
  bool atOnce;
};

void PrintTo(const SignalThreadCase& c, std::ostream* os) { *os << c.what; }

class RunsWithoutASignalThread : public ::testing::TestWithParam<SignalThreadCase> {};

// The answer comes from the words alone; no command is run here.
TEST_P(RunsWithoutASignalThread, AreThoseThatAnswerAtOnce) {
  EXPECT_EQ(netconnect::host::AnswersAtOnce(GetParam().words), GetParam().atOnce);
}

// The same command can fall on either side: watch waits for events, but watch --help prints and
// ends. An empty line and an unreadable one both give false.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunsWithoutASignalThread,
    ::testing::Values(SignalThreadCase{"status", {"status"}, true},
                      SignalThreadCase{
                          "status_with_run_options", {"--json", "--real", "status", "--via-handles"}, true},
                      SignalThreadCase{"version_without_command", {"--version"}, true},
                      SignalThreadCase{"help_of_watch", {"watch", "--help"}, true},
                      SignalThreadCase{"settings_get", {"settings", "get", "a", "b"}, true},
                      SignalThreadCase{"tour_by_default", {}, false},
                      SignalThreadCase{"watch", {"watch", "--count", "3"}, false},
                      SignalThreadCase{"connect_waits", {"connect", "--type", "dialup", "--wait", "5"}, false},
                      SignalThreadCase{"serve", {"serve"}, false}, SignalThreadCase{"check", {"check"}, false},
                      SignalThreadCase{"unreadable_line", {"frobnicate"}, false}),
    [](const auto& test) { return std::string(test.param.what); });
