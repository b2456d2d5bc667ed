// How long a registration change made at the modem takes to reach a `watch --real` line,
// through the real ModemManager: 50 changes, home and roaming in turn, each timed from
// the unsolicited code leaving the scripted modem to the line arriving; prints the
// median and the worst. Run by bench/mm_watch_latency.sh; not a ctest test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/backends/host_stream.h"
#include "tests/modem_mm/mm_daemon.h"

namespace netconnect::test {
namespace {

constexpr int kChanges = 50;

class MmWatchLatency : public MmDaemonFixture {};

TEST_F(MmWatchLatency, RegistrationChangeToWatchLine) {
  ::setenv("NETCONNECT_DATA_DIR", "/nonexistent/netconnect-test", 1);
  ::unsetenv("NETCONNECT_MODEM_PORT");
  HostStream watch({"--real", "watch", "--timeout", "600"});
  ASSERT_FALSE(watch.LineWith("Watching events", HostStream::Clock::now() + std::chrono::seconds(15)).empty());
  std::vector<double> milliseconds;
  for (int i = 0; i < kChanges; ++i) {
    const bool roaming = i % 2 == 0;
    Peer().SetNetwork({roaming ? 5 : 1, "26201", "Alpha Mobile", 20});
    const auto start = HostStream::Clock::now();
    ASSERT_TRUE(Peer().Inject(roaming ? "+CREG: 5" : "+CREG: 1"));
    const std::string line =
        watch.LineWith(roaming ? "registration: roaming" : "registration: home", start + std::chrono::seconds(20));
    ASSERT_FALSE(line.empty()) << "change " << i << " never reached watch";
    milliseconds.push_back(std::chrono::duration<double, std::milli>(HostStream::Clock::now() - start).count());
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  const double median = (milliseconds[kChanges / 2 - 1] + milliseconds[kChanges / 2]) / 2;
  std::printf("registration change -> watch line, %d changes: median %.1f ms, worst %.1f ms, best %.1f ms\n", kChanges,
              median, milliseconds.back(), milliseconds.front());
}

}  // namespace
}  // namespace netconnect::test
