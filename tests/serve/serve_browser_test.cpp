// The page in a real browser: headless Chromium opens it on the default scenario, sees
// the timeline's events in the log and on the plot, connects WLAN with a real click,
// and keeps a screenshot. A second run measures how long an event takes from the
// back-end's report to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/serve/headless_chromium.h"
#include "tests/serve/serve_fixture.h"

namespace {

using netconnect::test::HeadlessChromium;
using netconnect::test::ServeUnderTest;
using nlohmann::json;
using namespace std::chrono_literals;

std::string ArtefactDir() {
  const char* dir = std::getenv("NETCONNECT_TEST_ARTEFACTS");
  return dir != nullptr ? dir : NC_TEST_ARTEFACT_DIR;
}

class ServeInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    m_binary = HeadlessChromium::Find();
    if (m_binary.empty()) GTEST_SKIP() << "no chromium on PATH or in NETCONNECT_CHROMIUM (scripts/setup-debian.sh)";
  }
  std::string m_binary;
};

TEST_F(ServeInBrowser, ShowsTheTimelineAndConnectsWlanWithAClick) {
  ServeUnderTest serve;
  HeadlessChromium browser(m_binary, 1280, 1250);
  browser.Open(serve.Server().Url());
  // The default timeline: three state events and a message, each by two paths; the plot
  // takes the callback's copy of each state.
  ASSERT_TRUE(
      browser.WaitFor("window.netconnect && netconnect.streamOpen && netconnect.events >= 8 && "
                      "netconnect.plotPoints >= 3",
                      20s))
      << browser.Evaluate("JSON.stringify(window.netconnect || null)");
  EXPECT_EQ(browser.Evaluate("location.pathname + location.search"), "/") << "the token left the address bar";
  const std::string log = browser.Evaluate("document.getElementById('log').textContent").get<std::string>();
  EXPECT_NE(log.find("Authenticating with Office WLAN"), std::string::npos) << log;
  EXPECT_NE(log.find("LTE Data on NDIS Modem: ndis connected (2)"), std::string::npos) << log;
  EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#plot polyline').length"), 2);
  // The listings and the carrier answers made it onto the page.
  EXPECT_TRUE(browser.WaitFor("document.getElementById('home-code').textContent === '26201'", 10s));
  EXPECT_EQ(browser.Evaluate("document.getElementById('roaming').textContent"), "at home");
  EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#status tbody tr').length"), 3);
  EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#devices tbody tr').length"), 3);

  netconnect::test::SimPlatform::ClearCalls();
  EXPECT_EQ(browser.Evaluate("document.getElementById('answer-wlan').textContent"), "—");
  browser.Click("#connect-wlan");
  EXPECT_TRUE(browser.WaitFor("document.getElementById('answer-wlan').textContent === 'connect: accepted'", 10s))
      << browser.Evaluate("document.getElementById('answer-wlan').textContent");
  const auto calls = netconnect::test::SimPlatform::Calls("wlan");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Connect(type=1)"), calls.end()) << "the click reached no back-end";
  // Every open page hears the command through the stream, too.
  EXPECT_TRUE(browser.WaitFor("document.getElementById('log').textContent.includes('connect wlan: true')", 10s));

  browser.Evaluate("window.scrollTo(0, 0)");
  browser.Screenshot(ArtefactDir() + "/serve-page.png");
}

// A timeline of 1,000 events (2,000 arrivals): when each was queued for the streams,
// against when the page's stream handler saw it. Printed and kept, never judged: a
// loaded machine makes it slower, not wrong.
TEST_F(ServeInBrowser, DelayFromReportToPage) {
  auto scenario = netconnect::host::DefaultScenario();
  scenario.timeline.clear();
  for (int i = 0; i < 1000; ++i) {
    netconnect::sim::TimelineEvent event;
    event.delayMs = 2;
    event.backend = i % 2 == 0 ? "wlan" : "ndis";
    const bool wlan = i % 2 == 0;
    const int signal = 50 + static_cast<int>(40 * std::sin(i / 40.0));
    event.records = {
        {wlan ? "Office WLAN" : "LTE Data", wlan ? "Wireless Adapter" : "NDIS Modem", 2, wlan ? 1 : 2, signal}};
    scenario.timeline.push_back(event);
  }
  ServeUnderTest serve({}, scenario);
  // The play at start goes by before the page opens; the measured one is played on demand.
  std::mutex mutex;
  std::map<std::uint64_t, double> published;  // id -> wall-clock milliseconds
  serve.Server().Hub().SetPublishObserver([&](std::uint64_t id) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::lock_guard lock(mutex);
    published[id] = std::chrono::duration<double, std::milli>(now).count();
  });
  HeadlessChromium browser(m_binary);
  browser.Open(serve.Server().Url());
  ASSERT_TRUE(browser.WaitFor("window.netconnect && netconnect.streamOpen", 20s));
  // Let the play at start finish and reach the page before the measured one begins.
  std::uint64_t before = 0;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(mutex);
    if (published.size() >= 2000 && published.rbegin()->first == before) break;
    before = published.empty() ? 0 : published.rbegin()->first;
  }
  const json arrived = browser.Evaluate("netconnect.arrivals.length");
  const auto replay = serve.Send("POST", "/api/timeline", serve.Allowed(), "{}");
  ASSERT_TRUE(replay && replay->status == 200);
  const std::uint64_t expectedLast = before + 1 + 2000;  // the timeline object, then every arrival
  ASSERT_TRUE(
      browser.WaitFor("netconnect.arrivals.length > 0 && netconnect.arrivals[netconnect.arrivals.length - 1][0] >= " +
                          std::to_string(expectedLast),
                      60s))
      << browser.Evaluate("netconnect.arrivals.length") << " arrivals, " << arrived << " before the replay";
  const json arrivals =
      browser.Evaluate("netconnect.arrivals.filter((a) => a[0] > " + std::to_string(before + 1) + ")");
  std::vector<double> delays;
  {
    std::lock_guard lock(mutex);
    for (const auto& a : arrivals) {
      const auto id = a[0].get<std::uint64_t>();
      if (published.count(id) != 0) delays.push_back(a[1].get<double>() - published[id]);
    }
  }
  ASSERT_EQ(delays.size(), 2000u);
  std::sort(delays.begin(), delays.end());
  const double median = (delays[999] + delays[1000]) / 2;
  const double p99 = delays[1979];
  const double worst = delays.back();
  char line[200];
  std::snprintf(line, sizeof line,
                "event delay from report to page over 1000 events (2000 arrivals): median %.2f ms, 99th percentile "
                "%.2f ms, worst %.2f ms\n",
                median, p99, worst);
  std::printf("%s", line);
  std::filesystem::create_directories(ArtefactDir());
  std::ofstream(ArtefactDir() + "/serve-delay.txt") << line;
  RecordProperty("median_ms", std::to_string(median));
  RecordProperty("worst_ms", std::to_string(worst));
}

}  // namespace
