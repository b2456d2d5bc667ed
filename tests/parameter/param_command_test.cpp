// netconnect-host param end to end: the command line in, the JSON object out, and
// the exit codes for a refused text and for bad usage.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/cli/command.h"

namespace {

using nlohmann::json;

// Runs the param command in-process through RunCommandLine and checks what a caller would see. A
// helper captures standard output and pairs it with the exit code, and the tests parse that output
// as JSON. Code 0 goes with a value that was read, 1 with a refused text that is still reported,
// and 2 with wrong usage, which prints nothing on standard output.
struct Outcome {
  int code;
  std::string out;
};

Outcome Param(const std::string& type, const std::string& text) {
  testing::internal::CaptureStdout();
  const int code = netconnect::host::RunCommandLine({"--json", "param", type, text});
  return {code, testing::internal::GetCapturedStdout()};
}

// One accepted text and the fields expected for it; an empty getData means that field is not
// compared.
struct CommandCase {
  std::string type;
  std::string text;
  std::string textOut;
  long long length;
  std::string binary;   // the bytes at the start of the buffer
  std::string getData;  // what a peer receives
  long long smallestCapacity;
  long long lengthAfter;
};

TEST(ParamCommand, ShowsEveryFormOfTheValue) {
  // The lengths can differ within a row. For numeric -1 the length is the 2 characters typed,
  // while its text form needs a capacity of 20. For range the length is 8, the size of two
  // four-byte numbers, and the capacity is also 8 although the text sent has only 5 bytes.
  const CommandCase cases[] = {
      {"real", "1.5", "1.5", 3, "00 00 00 00 00 00 f8 3f", "31 2e 35", 3, 3},
      {"real", "0.1", "0.1", 3, "9a 99 99 99 99 99 b9 3f", "", 57, 57},  // 57 digits: not spelled out
      {"numeric", "-1", "18446744073709551615", 2, "ff ff ff ff ff ff ff ff", "", 20, 2},
      {"hex", "FF", "ff", 2, "ff 00 00 00 00 00 00 00", "66 66", 2, 2},
      {"string", "abc", "abc", 3, "61 62 63 00", "61 62 63 00", 4, 3},
      {"binary", "0aFf", "0AFF", 2, "0a ff", "0a ff", 2, 2},
      {"range", "(0-1)", "(0-1)", 8, "00 00 00 00 01 00 00 00", "28 30 2d 31 29", 8, 8},
  };
  for (const auto& c : cases) {
    const Outcome run = Param(c.type, c.text);
    ASSERT_EQ(run.code, 0) << c.type << " " << c.text;
    const json object = json::parse(run.out);
    EXPECT_EQ(object["command"], "param");
    EXPECT_EQ(object["type"], c.type);
    EXPECT_EQ(object["read"], true);
    EXPECT_TRUE(object["refusal"].is_null());
    EXPECT_EQ(object["empty"], false);
    EXPECT_EQ(object["text"], c.textOut);
    EXPECT_EQ(object["length"], c.length);
    EXPECT_EQ(object["binary"], c.binary);
    if (!c.getData.empty()) {
      EXPECT_EQ(object["get_data"], c.getData) << c.type;
    }
    EXPECT_EQ(object["get_data_min_capacity"], c.smallestCapacity) << c.type;
    // GetData may change the length: real 0.1 goes from 3 to 57, whereas numeric -1 stays at 2.
    EXPECT_EQ(object["length_after_get_data"], c.lengthAfter) << c.type;
  }
}

TEST(ParamCommand, ARefusedTextIsExitCodeOneWithTheValueShown) {
  for (const auto& [type, text] : std::vector<std::pair<std::string, std::string>>{{"binary", "abc"}, {"range", ""}}) {
    const Outcome run = Param(type, text);
    EXPECT_EQ(run.code, 1) << type;
    const json object = json::parse(run.out);
    EXPECT_EQ(object["read"], false);
    EXPECT_TRUE(object["refusal"].is_string());
    EXPECT_EQ(object["empty"], true);
    EXPECT_TRUE(object["get_data"].is_null());
    // No capacity makes GetData succeed on an empty value, and -1 reports that.
    EXPECT_EQ(object["get_data_min_capacity"], -1);
  }
}

TEST(ParamCommand, BadUsageIsExitCodeTwoWithNothingOnStdout) {
  // One capture spans all three calls, an unknown type, a missing text and an extra argument, so
  // output from any of them fails the final check.
  testing::internal::CaptureStdout();
  EXPECT_EQ(netconnect::host::RunCommandLine({"param", "float", "1.5"}), 2);
  EXPECT_EQ(netconnect::host::RunCommandLine({"param", "real"}), 2);
  EXPECT_EQ(netconnect::host::RunCommandLine({"param", "real", "1", "2"}), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
