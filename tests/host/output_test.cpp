// What commands print: JSON objects that parse back to what was given, whatever
// the text holds, and human output that lines up.
#include "host/cli/output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

// An output stream in memory-backed temporary file, read back as text.
class Captured {
 public:
  // The temporary file is removed by the system once it is closed, so no test leaves anything
  // behind.
  Captured() : m_file(std::tmpfile()) {}
  ~Captured() { std::fclose(m_file); }
  // Lends the stream without giving it up: the destructor closes it, so callers must not.
  std::FILE* File() const { return m_file; }
  std::string Text() const {
    // The flush hands over what is still buffered, and the rewind is also what lets a stream
    // switch from writing to reading.
    std::fflush(m_file);
    std::rewind(m_file);
    std::string text;
    char buffer[4096];
    // Appending by count keeps NUL bytes that a C string read would cut off; a count of 0 ends the
    // loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;) text.append(buffer, n);
    return text;
  }
  // Splitting drops the newlines, so a missing one at the very end goes unnoticed here; tests that
  // care about it compare Text() instead. An empty file gives no lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::FILE* m_file;
};

TEST(JsonOutput, RecordParsesBackToItsFieldsWithTheCommandFirst) {
  Captured out;
  // The values are ones that JSON cannot take as they are: control characters, bytes that are not
  // UTF-8, and NaN. The bad_utf8 literal is split because "b" would otherwise be read as another
  // hex digit of \xfe.
  netconnect::host::Output(true, out.File(), "probe")
      .Record({{"quote", std::string("say \"hi\"\\ \n\t\x01 end")},
               {"bad_utf8", std::string("a\xff\xfe"
                                        "b")},
               {"utf8", std::string("\xc3\xa9\xf0\x9f\x98\x80")},
               {"null", nullptr},
               {"min", static_cast<long long>(-2147483648LL)},
               {"flag", false},
               {"real", 2.5},
               {"nan", std::nan("")}});
  const auto lines = out.Lines();
  ASSERT_EQ(lines.size(), 1u) << "one object, one line";
  const json object = json::parse(lines[0]);
  // Each of the two invalid bytes turns into its own U+FFFD (EF BF BD), and NaN turns into null,
  // as JSON has no such number.
  const json expected = {{"command", "probe"},
                         {"schema", 1},
                         {"quote", "say \"hi\"\\ \n\t\x01 end"},
                         {"bad_utf8",
                          "a\xef\xbf\xbd\xef\xbf\xbd"
                          "b"},
                         {"utf8", "\xc3\xa9\xf0\x9f\x98\x80"},
                         {"null", nullptr},
                         {"min", -2147483648LL},
                         {"flag", false},
                         {"real", 2.5},
                         {"nan", nullptr}};
  EXPECT_EQ(object, expected);
  // Comparing parsed objects ignores key order, so the raw text is checked too: rfind from
  // position 0 matches only at the start of the line.
  EXPECT_EQ(lines[0].rfind("{\"command\":\"probe\",\"schema\":1,\"quote\":", 0), 0u);
}

TEST(JsonOutput, TableIsOneObjectHoldingAnArrayAndProseIsDropped) {
  Captured out;
  netconnect::host::Output o(true, out.File(), "status");
  o.Say("this is for people");
  // Each row is paired with the column names by position, so the second row becomes a null profile
  // with state -1.
  o.Table("status", {"profile", "state"}, {{std::string("Office"), 2LL}, {nullptr, -1LL}});
  // A table without rows must still print its object, with an empty array, so that a reader finds
  // the key.
  o.Table("devices", {"device"}, {});
  const auto lines = out.Lines();
  // Three calls but two lines: Say adds nothing in JSON mode.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json::parse(lines[0]),
            json::parse(R"({"command":"status","schema":1,"status":[{"profile":"Office","state":2},
                                                    {"profile":null,"state":-1}]})"));
  EXPECT_EQ(json::parse(lines[1]), json::parse(R"({"command":"status","schema":1,"devices":[]})"));
}

TEST(JsonOutput, StreamItemsFromSeveralThreadsNeverShareALine) {
  Captured out;
  netconnect::host::Output o(true, out.File(), "watch");
  constexpr int kThreads = 4;
  constexpr int kItems = 200;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&o, t] {
      for (int i = 0; i < kItems; ++i) {
        // Each thread repeats its own letter 100 times, 'c' for thread 2, so a line mixed from two
        // writers either fails to parse or holds the wrong text. t is captured by value because
        // the loop goes on changing it.
        o.StreamItem({{"thread", static_cast<long long>(t)}, {"text", std::string(100, static_cast<char>('a' + t))}});
      }
    });
  }
  // All writers must be done before the file is flushed, rewound and read.
  for (auto& thread : threads) thread.join();
  const auto lines = out.Lines();
  // 4 threads with 200 items each give 800 lines; their order is left open.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kItems));
  for (const auto& line : lines) {
    const json item = json::parse(line);
    EXPECT_EQ(item["text"].get<std::string>(), std::string(100, static_cast<char>('a' + item["thread"].get<int>())));
  }
}

// Values start two spaces after the longest label: "long_name:" takes 10 characters, so "id:" is
// padded to 12 as well. The same gap follows the widest cell of a column, 9 characters here. The
// last column gets no trailing spaces, and an empty table keeps its header.
TEST(HumanOutput, RecordAlignsValuesAndTableAlignsColumns) {
  Captured out;
  netconnect::host::Output o(false, out.File(), "x");
  o.Record({{"id", 1LL}, {"long_name", std::string("v")}, {"none", nullptr}});
  o.Table("t", {"a", "b"}, {{std::string("wide cell"), true}});
  o.Table("t", {"a"}, {});
  EXPECT_EQ(out.Text(),
            "id:         1\n"
            "long_name:  v\n"
            "none:       (null)\n"
            "a          b\n"
            "wide cell  true\n"
            "a\n"
            "(no records)\n");
}

// A cell is cut to 48 characters, 45 of its own and three dots, and the next column starts after
// two more. The second name is 4 characters in 5 bytes, and 4 + 46 spaces also make 50, so width
// is counted in characters, not bytes.
TEST(HumanOutput, LongAndWideCellsKeepTheColumnsInLine) {
  Captured out;
  netconnect::host::Output o(false, out.File());
  o.Table("t", {"name", "n"}, {{std::string(1000, 'x'), 1LL}, {std::string("caf\xc3\xa9"), 2LL}});
  const auto lines = out.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], std::string(45, 'x') + "...  1");
  EXPECT_EQ(lines[2], "caf\xc3\xa9" + std::string(46, ' ') + "2");
}

// Plain words and numbers stay bare. A text with spaces or quotes is quoted with its inner quotes
// escaped, and an empty one prints as "" so that it stays visible.
TEST(HumanOutput, StreamItemIsOneLineQuotingTextsThatNeedIt) {
  Captured out;
  netconnect::host::Output(false, out.File())
      .StreamItem({{"backend", std::string("wlan")},
                   {"message", std::string("Authenticating with \"Office\"")},
                   {"empty", std::string()},
                   {"state", 2LL}});
  EXPECT_EQ(out.Text(), "backend=wlan  message=\"Authenticating with \\\"Office\\\"\"  empty=\"\"  state=2\n");
}

}  // namespace

namespace {

using netconnect::host::OutputOptions;

struct ScriptForm {
  const char* name;
  // In order: JSON output, terse output, and the fields to print; an empty list selects all of
  // them.
  OutputOptions options;
  std::string expected;  // the table of two rows, then one record
};

void PrintTo(const ScriptForm& c, std::ostream* os) { *os << c.name; }

class ScriptOutput : public ::testing::TestWithParam<ScriptForm> {};

TEST_P(ScriptOutput, SelectsAndEscapesFieldsAlike) {
  Captured out;
  netconnect::host::Output o(GetParam().options, out.File(), "x");
  // The first row holds both characters that terse output must escape, the colon that separates
  // fields and the backslash itself; the second row has nulls, which terse output leaves empty,
  // giving "::2".
  o.Table("rows", {"name", "mac", "n"}, {{std::string("a:b\\c"), std::string("00:1A"), 1LL}, {nullptr, nullptr, 2LL}});
  o.Record({{"name", std::string("r")}, {"mac", nullptr}, {"n", 3LL}});
  o.Say("prose for people");
  EXPECT_EQ(out.Text(), GetParam().expected);
}

// The field list sets the order as well as the choice: {"n", "name"} turns the first row into
// 1:a\:b\\c. JSON keeps 00:1A unescaped, since the colon is special only in terse form. Prose
// shows up in the human form alone.
INSTANTIATE_TEST_SUITE_P(
    Forms, ScriptOutput,
    ::testing::Values(ScriptForm{"terse", {false, true, {}}, "a\\:b\\\\c:00\\:1A:1\n::2\nr::3\n"},
                      ScriptForm{
                          "terse_fields_in_their_order", {false, true, {"n", "name"}}, "1:a\\:b\\\\c\n2:\n3:r\n"},
                      ScriptForm{"human_fields", {false, false, {"n"}}, "n\n1\n2\nn:  3\nprose for people\n"},
                      ScriptForm{"json_fields",
                                 {true, false, {"mac"}},
                                 "{\"command\":\"x\",\"schema\":1,\"rows\":[{\"mac\":\"00:1A\"},{\"mac\":null}]}\n"
                                 "{\"command\":\"x\",\"schema\":1,\"mac\":null}\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ScriptOutput, AnUnknownFieldNamesTheFieldsThereAre) {
  Captured out;
  netconnect::host::Output o(OutputOptions{false, true, {"nope"}}, out.File(), "x");
  try {
    o.Record({{"a", 1LL}, {"b", 2LL}});
    ADD_FAILURE() << "accepted";
  } catch (const netconnect::host::FieldError& e) {
    EXPECT_STREQ(e.what(), "unknown field 'nope' (fields: a, b)");
  }
  // The field names are checked before anything is written, so a bad selection leaves no partial
  // output.
  EXPECT_EQ(out.Text(), "");
}

TEST(CheckedOutput, AWriteThatFailsThrowsWithItsReason) {
  // On Linux each write to this device fails with ENOSPC, but stdio only notices when its buffer
  // is flushed, so Record itself has to flush for the error to surface inside the try block.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  netconnect::host::Output o(false, full, "x");
  try {
    o.Record({{"a", 1LL}});
    ADD_FAILURE() << "a write to a full device was taken as written";
  } catch (const netconnect::host::OutputError& e) {
    EXPECT_EQ(e.error, ENOSPC);
  }
  std::fclose(full);
}

}  // namespace
