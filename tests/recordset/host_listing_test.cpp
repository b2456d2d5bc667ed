// netconnect-host status and devices over the default scenario, whose dial-up status
// list is empty: every record of the three back-ends is listed, in back-end order,
// whether the merged set is walked directly or through the handle table.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs the host program as a child process and judges it only by its printed output and exit code.
// Host starts a new process for each call, so runs share no state within the test. The
// parameterized test looks for expected texts in the JSON output, one after the other, and the
// last test compares the plain tables printed by the two ways of reading.
struct HostRun {
  std::string output;
  // Stays -1 when the pipe cannot be opened and is set to -1 when the child did not exit normally;
  // real exit codes are 0 to 255, so the two cannot be confused.
  int exitCode = -1;
};

HostRun Host(const std::string& arguments) {
  HostRun run;
  // The quotes keep a program path with spaces in one piece, while the arguments stay unquoted so
  // the shell splits them. Error output is merged in, so it shows up in the failure messages.
  const std::string command = std::string("'") + NC_TEST_HOST + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  // fread adds no terminating zero, so exactly n bytes are appended each time. Reading to the end
  // before pclose keeps the child from blocking on a full pipe.
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code; on Linux an exit code of 3 arrives as 768 and
  // WEXITSTATUS turns it back into 3.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct ListingCase {
  const char* arguments;
  std::vector<std::string> inOrder;  // texts that must appear, in this order
};

void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.arguments; }

// The signal text is placed between two profiles, so it must be printed after the first and before
// the second. The closing brackets must follow the last record.
const std::vector<std::string> kStatus = {R"("status":[)",           R"("profile":"Office WLAN")",
                                          R"("signal":78)",          R"("profile":"Guest WLAN")",
                                          R"("profile":"LTE Data")", "]}"};
const std::vector<std::string> kDevices = {R"("devices":[)",
                                           R"("device":"Mobile Broadband Modem")",
                                           R"("device":"Wireless Adapter")",
                                           R"("mac":"00:1A:2B:3C:4D:5E")",
                                           R"("device":"NDIS Modem")",
                                           "]}"};

class HostListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(HostListing, ListsEveryRecordOfEveryBackend) {
  const HostRun run = Host(std::string(GetParam().arguments) + " --json");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::size_t at = 0;
  for (const auto& text : GetParam().inOrder) {
    const auto found = run.output.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << run.output;
    // The next search starts behind this match, which is what enforces the order: the 10
    // characters of the opening status text found at 1 move the start to 11.
    at = found + text.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, HostListing,
                         ::testing::Values(ListingCase{"status", kStatus}, ListingCase{"status --via-handles", kStatus},
                                           ListingCase{"devices", kDevices},
                                           ListingCase{"devices --via-handles", kDevices}),
                         [](const auto& test) {
                           // Test names may not hold spaces or dashes, so "status --via-handles"
                           // becomes "statusviahandles", still distinct from "status".
                           std::string name;
                           for (const char* c = test.param.arguments; *c != 0; ++c) {
                             // isalnum is undefined for negative values, which a plain char can
                             // have.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(HostListingTables, BothWaysPrintTheSameTable) {
  for (const char* command : {"status", "devices"}) {
    const HostRun direct = Host(command);
    const HostRun viaHandles = Host(std::string(command) + " --via-handles");
    ASSERT_EQ(direct.exitCode, 0) << direct.output;
    ASSERT_EQ(viaHandles.exitCode, 0) << viaHandles.output;
    // Everything but the closing line, which names the way of reading.
    const auto table = [](const std::string& text) { return text.substr(0, text.rfind("3 record(s)")); };
    EXPECT_EQ(table(direct.output), table(viaHandles.output)) << command;
    // Without this text rfind would find nothing and the cut would keep the whole output, so its
    // presence is checked as well.
    EXPECT_NE(direct.output.find("3 record(s)"), std::string::npos) << direct.output;
  }
}

}  // namespace
