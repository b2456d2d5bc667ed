// The page over real links: netconnect-host --real serve in a network namespace the test
// makes, with a veth pair, and headless Chromium in the same namespace. A row's Connect
// brings its link up, as ip shows, and every card says so.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/backends/host_stream.h"
#include "tests/backends/network_namespace.h"
#include "tests/host/run_host.h"
#include "tests/serve/headless_chromium.h"

namespace netconnect::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string ArtefactDir() {
  const char* dir = std::getenv("NETCONNECT_TEST_ARTEFACTS");
  return dir != nullptr ? dir : NC_TEST_ARTEFACT_DIR;
}

std::string Row(const std::string& name) { return "#status tr[data-profile=" + json(name).dump() + "]"; }

// The text of `selector` in the page, "" when there is none.
std::string TextOf(HeadlessChromium& browser, const std::string& selector) {
  return browser.Evaluate("(document.querySelector(" + json(selector).dump() + ") || {}).textContent || ''")
      .get<std::string>();
}

TEST(ServeReal, ARowsConnectBringsItsLinkUpAndEveryCardSaysSo) {
  const std::string chromium = HeadlessChromium::Find();
  if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH or in NETCONNECT_CHROMIUM (scripts/setup-debian.sh)";
  NC_IN_NETWORK_NAMESPACE({
    ASSERT_EQ(Ip("link set lo up"), 0) << "the page is served on loopback";
    ASSERT_EQ(Ip("link set v1 up"), 0) << "the peer, so v0 has its carrier once it is up";
    HostStream serve({"--real", "--json", "serve"});
    const std::string printed = serve.LineWith("\"url\"", LineReader::Clock::now() + 30s);
    ASSERT_FALSE(printed.empty()) << "serve printed no URL";
    HeadlessChromium browser(chromium, 1000, 800);
    browser.Open(json::parse(printed).at("url").get<std::string>());
    ASSERT_TRUE(
        browser.WaitFor("window.netconnect && netconnect.streamOpen && netconnect.rereads >= 1 && "
                        "document.querySelector('" +
                            Row("v0") + "') !== null",
                        30s))
        << browser.Evaluate("document.querySelector('main').innerText");

    // Only the links: the roles nothing real serves have no rows, and nothing offers a replay.
    EXPECT_EQ(browser.Evaluate("[...document.querySelectorAll('#status tbody tr')].map((r) => r.dataset.profile)"
                               ".sort().join()"),
              "v0,v1");
    EXPECT_EQ(browser.Evaluate("document.getElementById('replay-line').hidden"), true);
    EXPECT_EQ(TextOf(browser, Row("v0") + " td[data-label=State]"), "down");
    EXPECT_EQ(TextOf(browser, Row("v0") + " td[data-label=Source]").rfind("real", 0), 0u);
    EXPECT_EQ(browser.Evaluate("document.querySelector('" + Row("v0") + "').dataset.offered"), "connect");

    // Nothing due that could move the row between finding its button and clicking it.
    ASSERT_TRUE(browser.WaitFor("!netconnect.busy()", 10s));
    browser.Click(Row("v0") + " button[data-op=connect]");
    EXPECT_TRUE(
        browser.WaitFor("document.querySelector('" + Row("v0") + " .outcome').textContent === 'connect: now up'", 20s))
        << TextOf(browser, Row("v0") + " .outcome");
    EXPECT_NE(RunHost("/bin/sh", {"-c", "ip -br link show v0"}).out.find(" UP "), std::string::npos)
        << "ip does not see v0 up";
    EXPECT_EQ(TextOf(browser, Row("v0") + " td[data-label=State]"), "up");
    EXPECT_EQ(browser.Evaluate("document.querySelector('" + Row("v0") + "').dataset.offered"), "disconnect");
    EXPECT_TRUE(browser.WaitFor(
        "document.querySelector('#devices tr[data-device=\"v0\"] td[data-label=State]').textContent === 'up'", 10s))
        << "the devices card stayed behind";
    browser.Screenshot(ArtefactDir() + "/serve-page-real.png");
    EXPECT_EQ(browser.Errors(), json::array());
  });
}

}  // namespace
}  // namespace netconnect::test
