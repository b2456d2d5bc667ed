// record --real on the links of a namespace, flapped by the test, then the recording
// replayed through the simulated back-ends: the printed events in the same order, field
// by field, times aside and the source of course the simulated one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/backends/network_namespace.h"
#include "tests/host/process_runner.h"
#include "tests/host/run_host.h"
#include "tests/host/stream_events.h"

namespace netconnect::test {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The events of a --json stream without what differs by nature between a run and its
// replay: the times, the command that printed them, and who served them (real, then simulated).
std::vector<json> Events(const std::string& out) {
  return StreamEvents(out, {"time_ms", "command", "source", "backend"});
}

// A host run writing its standard output to a file the test reads as it grows.
class BackgroundHost {
 public:
  BackgroundHost(const std::vector<std::string>& args, std::string outPath) : m_outPath(std::move(outPath)) {
    const int out = open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_err = TempFile("nc-record-err");
    m_pid = Spawn(NC_TEST_HOST, args, {}, out, m_err);
    close(out);
  }
  ~BackgroundHost() {
    if (m_pid > 0) Stop(SIGKILL);
    close(m_err);
  }
  BackgroundHost(const BackgroundHost&) = delete;
  BackgroundHost& operator=(const BackgroundHost&) = delete;

  // Whether `count` lines holding `text` were printed within `within`.
  bool Printed(const std::string& text, std::size_t count,
               std::chrono::milliseconds within = std::chrono::seconds(10)) const {
    const auto deadline = Clock::now() + within;
    for (; Clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      std::size_t seen = 0;
      std::istringstream lines(ReadAll(m_outPath));
      for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) ++seen;
      if (seen >= count) return true;
    }
    return false;
  }
  ProcessEnd Stop(int signal) {
    ProcessEnd end;
    kill(m_pid, signal);
    Reap(m_pid, end, std::chrono::seconds(30));
    m_pid = -1;
    end.out = ReadAll(m_outPath);
    lseek(m_err, 0, SEEK_SET);
    end.err = ReadFd(m_err);
    return end;
  }

 private:
  std::string m_outPath;
  pid_t m_pid = -1;
  int m_err = -1;
};

TEST(RecordReal, LinksFlappedDuringARecordingReplayEventForEvent) {
  NC_IN_NETWORK_NAMESPACE({
    char folder[] = "/tmp/nc-record-real-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/flaps.json";
    ProcessEnd recorded;
    {
      BackgroundHost record({"--real", "--json", "record", "--timeout", "60", file}, std::string(folder) + "/out");
      // The recording listens once it hears a change: until then v0 goes up and down again
      // (a starting host under sanitizers takes its time). Each flap then waits for its own
      // event, so the recording's order is the order the links changed in.
      bool heard = false;
      for (int attempt = 0; attempt < 40 && !heard; ++attempt) {
        ASSERT_EQ(Ip(attempt % 2 == 0 ? "link set v0 up" : "link set v0 down"), 0);
        heard = record.Printed(R"("device":"v0")", 1, std::chrono::milliseconds(500));
      }
      ASSERT_TRUE(heard) << "the recording never heard v0";
      ASSERT_EQ(Ip("link set v0 up"), 0);
      ASSERT_EQ(Ip("link set v1 up"), 0);
      ASSERT_TRUE(record.Printed(R"("state_name":"up")", 2));
      ASSERT_EQ(Ip("link set v0 down"), 0);
      ASSERT_TRUE(record.Printed(R"("state_name":"down")", 1));
      ASSERT_EQ(Ip("link set v0 up"), 0);
      ASSERT_TRUE(record.Printed(R"("state_name":"up")", 4));
      ASSERT_EQ(Ip("link add d0 type veth peer name d1"), 0);
      ASSERT_TRUE(record.Printed("d0 added", 1));
      ASSERT_EQ(Ip("link del d0"), 0);
      ASSERT_TRUE(record.Printed("d0 removed", 1));
      recorded = record.Stop(SIGINT);
    }
    EXPECT_EQ(recorded.exitCode, 130) << recorded.err;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << recorded.err;
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const HostResult replayed = RunHost(NC_TEST_HOST, {"--json", "--scenario", file, "watch", "--speed", "0"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    const auto printed = Events(recorded.out);
    EXPECT_GE(printed.size(), 6u) << recorded.out;
    // Every printed event is in the file, in order. The file may also begin with flaps of
    // v0 heard while the printing paths were still registering: heard, not yet printed.
    const auto played = Events(replayed.out);
    ASSERT_GE(played.size(), printed.size()) << "recorded:\n" << recorded.out << "replayed:\n" << replayed.out;
    const auto first = played.end() - static_cast<std::ptrdiff_t>(printed.size());
    EXPECT_EQ(std::vector<json>(first, played.end()), printed) << "recorded:\n"
                                                               << recorded.out << "replayed:\n"
                                                               << replayed.out;
    for (auto early = played.begin(); early != first; ++early) EXPECT_EQ((*early)["device"], "v0") << *early;
    // The replay is the simulated back-end's, and says so.
    EXPECT_NE(replayed.out.find(R"("source":"simulated")"), std::string::npos) << replayed.out;
    EXPECT_NE(recorded.out.find(R"("source":"real")"), std::string::npos) << recorded.out;

    // The lists it began with: both ends with the addresses the kernel gives them.
    const HostResult devices = RunHost(NC_TEST_HOST, {"--json", "--scenario", file, "devices"});
    ASSERT_EQ(devices.exitCode, 0) << devices.err;
    const auto listed = json::parse(devices.out)["devices"];
    ASSERT_EQ(listed.size(), 2u) << listed;
    const HostResult ip = RunHost("/bin/sh", {"-c", "ip -br link show v0; ip -br link show v1"});
    for (const auto& device : listed) {
      EXPECT_NE(ip.out.find(device["device"].get<std::string>() + "@"), std::string::npos) << device;
      EXPECT_NE(ip.out.find(" " + device["mac"].get<std::string>() + " "), std::string::npos) << device << ip.out;
    }
    std::filesystem::remove_all(folder);
  });
}

}  // namespace
}  // namespace netconnect::test
