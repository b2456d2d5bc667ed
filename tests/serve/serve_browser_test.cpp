// The page in a real browser: headless Chromium opens it on the default scenario and
// checks what a person sees: cards that follow every event, a row's own actions with
// their outcome, a plot that says what it shows, a page that fits 360 px and wide
// windows in light and dark, with labels and contrast a screen reader and a weak eye
// can use, and no errors. Screenshots at 1400 px (light and dark) and 360 px are kept. A second run
// measures how long an event takes from the back-end's report to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/cli/feature_switches.h"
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

// Every control and image has a name a screen reader can say, and every visible text
// has the WCAG AA contrast against what is behind it (3:1 for large text); the problems.
constexpr const char* kAccessibilityCheck = R"js((() => {
  const problems = [];
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const nameOf = (e) => (e.getAttribute('aria-label') || (e.labels ? [...e.labels].map((l) => l.textContent).join(' ') : '') ||
    e.textContent || '').trim();
  for (const e of document.querySelectorAll('button, input, select, textarea, summary, [role=img], [role=log]')) {
    if (shown(e) && !nameOf(e)) problems.push(`no name: ${e.outerHTML.slice(0, 80)}`);
  }
  const rgba = (text) => { const m = (text.match(/[\d.]+/g) || [0, 0, 0, 0]).map(Number); return [m[0], m[1], m[2], m.length > 3 ? m[3] : 1]; };
  const luminance = (c) => {
    const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
  };
  const behind = (e) => {
    for (let n = e; n; n = n.parentElement) {
      const c = rgba(getComputedStyle(n).backgroundColor);
      if (c[3] > 0.5) return c;
    }
    return matchMedia('(prefers-color-scheme: dark)').matches ? [18, 18, 18, 1] : [255, 255, 255, 1];
  };
  for (const e of document.querySelectorAll('body *')) {
    if (!shown(e) || e.closest('[hidden]') || e.matches(':disabled')) continue;
    const own = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
    if (!own) continue;
    const style = getComputedStyle(e);
    const fg = rgba(e instanceof SVGElement ? style.fill : style.color);
    const bg = behind(e instanceof SVGElement ? e.ownerSVGElement : e);
    const [a, b] = [luminance(fg), luminance(bg)].sort((x, y) => y - x);
    const ratio = (a + 0.05) / (b + 0.05);
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    if (ratio < (large ? 3 : 4.5)) {
      problems.push(`contrast ${ratio.toFixed(2)}: ${e.tagName} "${e.textContent.trim().slice(0, 30)}" ${style.color} on ${bg}`);
    }
  }
  return problems;
})())js";

// Whether the page or a card is wider than its room, and every control not wholly inside the window.
constexpr const char* kFitCheck = R"js((() => {
  const problems = [];
  if (document.scrollingElement.scrollWidth > innerWidth) {
    problems.push(`the page is ${document.scrollingElement.scrollWidth} px wide in ${innerWidth}`);
  }
  for (const e of document.querySelectorAll('section')) {
    if (e.scrollWidth > e.clientWidth) problems.push(`#${e.id} holds ${e.scrollWidth} px in ${e.clientWidth}`);
  }
  for (const e of document.querySelectorAll('button, input, select, summary, a')) {
    if (e.closest('[hidden]')) continue;
    const r = e.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0 || r.left < 0 || r.right > innerWidth) {
      problems.push(`${e.outerHTML.slice(0, 60)} at ${Math.round(r.left)}..${Math.round(r.right)}`);
    }
  }
  return problems;
})())js";

std::string Row(const std::string& profile) { return "#status tr[data-profile=" + json(profile).dump() + "]"; }

std::string OutcomeOf(const std::string& profile) {
  return "(document.querySelector('" + Row(profile) + " .outcome') || {}).textContent";
}

// One browser for every test here: each opens a page of its own in it.
class ServeInBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string binary = HeadlessChromium::Find();
    if (!binary.empty()) s_browser = std::make_unique<HeadlessChromium>(binary);
  }
  static void TearDownTestSuite() { s_browser.reset(); }
  void SetUp() override {
    if (!s_browser) GTEST_SKIP() << "no chromium on PATH or in NETCONNECT_CHROMIUM (scripts/setup-debian.sh)";
  }
  // The shared browser on a new page of `url`, `width` by `height`.
  static HeadlessChromium& OpenPage(const std::string& url, int width, int height) {
    s_browser->Open(url);
    s_browser->Resize(width, height);
    return *s_browser;
  }
  // Plays the current scenario's timeline again, as the page's own button does.
  static void Replay(ServeUnderTest& serve) {
    const auto answer = serve.Send("POST", "/api/timeline", serve.Allowed(), "{}");
    ASSERT_TRUE(answer && answer->status == 200);
  }
  // Waits until the page has no re-read or redraw due, so a test may change what the next
  // one reads, and a button stays where it was found.
  static void Quiet(HeadlessChromium& browser) { ASSERT_TRUE(browser.WaitFor("!netconnect.busy()", 10s)); }
  // Loads `scenario`, plays its timeline and waits until the page shows `shown`. What it
  // shows may be true already: the page must also have heard the replay's own event, or
  // its redraw could come after the caller's next look.
  static void PlayAndWait(ServeUnderTest& serve, HeadlessChromium& browser, netconnect::sim::Scenario scenario,
                          const std::string& shown) {
    Quiet(browser);
    const std::string heard = browser.Evaluate("netconnect.events").dump();
    netconnect::sim::World::Instance().Load(std::move(scenario));
    Replay(serve);
    const std::string settled = "netconnect.events > " + heard + " && (" + shown + ")";
    EXPECT_TRUE(browser.WaitFor(settled, 10s)) << settled;
  }
  static inline std::unique_ptr<HeadlessChromium> s_browser;
};

netconnect::sim::TimelineEvent StateEvent(const char* backend, const char* profile, const char* device, int state,
                                          int type, int signal, int delayMs) {
  netconnect::sim::TimelineEvent event;
  event.backend = backend;
  event.delayMs = delayMs;
  event.records = {{profile, device, state, type, signal}};
  return event;
}

TEST_F(ServeInBrowser, APersonSeesActsAndReadsOnEveryWidth) {
  // First in, last out: the page may read the features until the server stops.
  std::unique_ptr<netconnect::host::FeatureSwitches> features;
  ServeUnderTest serve;
  HeadlessChromium& browser = OpenPage(serve.Server().Url(), 1400, 1000);
  // The default timeline: three state events and a message, each shown once although it
  // came by both paths.
  ASSERT_TRUE(
      browser.WaitFor("window.netconnect && netconnect.streamOpen && netconnect.events >= 4 && "
                      "netconnect.plotPoints >= 3 && netconnect.rereads >= 2",
                      20s))
      << browser.Evaluate("JSON.stringify(window.netconnect || null)");
  EXPECT_EQ(browser.Evaluate("location.pathname + location.search"), "/") << "the token left the address bar";
  const std::string log = browser.Evaluate("document.getElementById('log').textContent").get<std::string>();
  EXPECT_NE(log.find("callback,listener message  “Authenticating with Office WLAN”"), std::string::npos) << log;
  EXPECT_NE(log.find("LTE Data on NDIS Modem: ndis connected, signal 64"), std::string::npos) << log;
  for (const char* once : {"Authenticating with Office WLAN", "LTE Data on NDIS Modem: ndis connected"}) {
    EXPECT_EQ(log.find(once), log.rfind(once)) << "shown twice: " << once << "\n" << log;
  }

  // Honest: names, not numbers; only the types some back-end answered for; the timeline offered.
  const std::string page = browser.Evaluate("document.querySelector('main').innerText").get<std::string>();
  EXPECT_EQ(page.find("(2)"), std::string::npos) << page;
  EXPECT_EQ(page.find("dialup-alt"), std::string::npos) << page;
  EXPECT_TRUE(browser.WaitFor("document.getElementById('identity').textContent === 'NetConnectPlugin 1.1.0'", 10s))
      << browser.Evaluate("document.getElementById('identity').textContent");
  EXPECT_EQ(browser.Evaluate("[...document.querySelectorAll('#advanced-type option')].map((o) => o.value).join()"),
            "dialup,wlan,ndis");
  EXPECT_EQ(browser.Evaluate("document.getElementById('advanced-param').value"), "") << "the block starts empty";
  EXPECT_EQ(browser.Evaluate("document.getElementById('replay-line').hidden"), false);
  EXPECT_TRUE(browser.WaitFor("document.getElementById('home-code').textContent === '26201'", 10s));
  EXPECT_EQ(browser.Evaluate("document.getElementById('roaming').textContent"), "at home");
  EXPECT_EQ(browser.Evaluate("document.getElementById('carrier-backends').textContent"),
            "IMSI: SimCardPlugin; network: SimNetworkInfoPlugin");
  EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#status tbody tr').length"), 3);
  EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#devices tbody tr').length"), 3);
  // The device of a connection shows that connection's state, not the listing's older one.
  EXPECT_EQ(
      browser.Evaluate("document.querySelector('#devices tr[data-device=\"NDIS Modem\"]').children[4].textContent"),
      "connected");

  {
    SCOPED_TRACE("each row offers what its state allows, by a button that names the row");
    struct Offer {
      const char* profile;
      int state;
      int type;
      const char* offered;  // the row's visible buttons, in order
    };
    const std::vector<Offer> offers = {
        {"Guest WLAN", 0, 1, "connect"},
        {"Office WLAN", 1, 1, "cancel"},
        {"LTE Data", 2, 2, "disconnect"},
    };
    auto scenario = netconnect::host::DefaultScenario();
    scenario.timeline.clear();
    for (const auto& o : offers) {
      scenario.timeline.push_back(StateEvent(o.type == 1 ? "wlan" : "ndis", o.profile,
                                             o.type == 1 ? "Wireless Adapter" : "NDIS Modem", o.state, o.type, 50, 10));
    }
    std::string settled = "true";
    for (const auto& o : offers) {
      settled += " && document.querySelector('" + Row(o.profile) + "').dataset.offered === '" + o.offered + "'";
    }
    PlayAndWait(serve, browser, scenario, settled);
    for (const auto& o : offers) {
      EXPECT_EQ(browser.Evaluate("[...document.querySelectorAll('" + Row(o.profile) +
                                 " button')].filter((b) => b.getClientRects().length).map((b) => b.dataset.op + ' ' + "
                                 "b.getAttribute('aria-label')).join()"),
                std::string(o.offered) + " " + char(std::toupper(o.offered[0])) + (o.offered + 1) + " " + o.profile +
                    (o.type == 1 ? " (wlan)" : " (ndis)"))
          << o.profile;
    }
  }

  {
    SCOPED_TRACE("a row's Connect: a spinner and Cancel until the back-end's event, then the outcome");
    netconnect::test::SimPlatform::ClearCalls();
    Quiet(browser);
    browser.Click(Row("Guest WLAN") + " button[data-op=connect]");
    EXPECT_TRUE(browser.WaitFor("document.querySelector('" + Row("Guest WLAN") +
                                    "').getAttribute('aria-busy') === 'true' && " + OutcomeOf("Guest WLAN") +
                                    ".includes('accepted, waiting')",
                                10s))
        << browser.Evaluate(OutcomeOf("Guest WLAN"));
    EXPECT_EQ(browser.Evaluate("document.querySelector('" + Row("Guest WLAN") + "').dataset.offered"), "cancel");
    const auto calls = netconnect::test::SimPlatform::Calls("wlan");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Connect(type=1)"), calls.end()) << "the click reached no back-end";
    auto scenario = netconnect::host::DefaultScenario();
    scenario.timeline = {StateEvent("wlan", "Guest WLAN", "Wireless Adapter", 2, 1, 40, 10)};
    netconnect::sim::World::Instance().Load(scenario);
    Replay(serve);
    EXPECT_TRUE(browser.WaitFor(OutcomeOf("Guest WLAN") + " === 'connect: now connected'", 10s))
        << browser.Evaluate(OutcomeOf("Guest WLAN"));
    EXPECT_EQ(browser.Evaluate("document.querySelector('" + Row("Guest WLAN") + "').hasAttribute('aria-busy')"), false);
    EXPECT_EQ(browser.Evaluate("document.querySelector('" + Row("Guest WLAN") + "').dataset.offered"), "disconnect");
    // Every open page hears the command through the stream, too.
    EXPECT_TRUE(browser.WaitFor("document.getElementById('log').textContent.includes('connect wlan: true')", 10s));
    // The outcome stays while the state it told of holds (a new signal is no new state),
    // and goes once the row's state moves on.
    scenario.timeline = {StateEvent("wlan", "Guest WLAN", "Wireless Adapter", 2, 1, 35, 10)};
    PlayAndWait(serve, browser, scenario,
                "document.querySelector('" + Row("Guest WLAN") + "').textContent.includes('35 %')");
    EXPECT_EQ(browser.Evaluate(OutcomeOf("Guest WLAN")), "connect: now connected");
    scenario.timeline = {StateEvent("wlan", "Guest WLAN", "Wireless Adapter", 0, 1, 35, 10)};
    PlayAndWait(serve, browser, scenario,
                "document.querySelector('" + Row("Guest WLAN") + "').dataset.offered === 'connect'");
    EXPECT_EQ(browser.Evaluate(OutcomeOf("Guest WLAN")), "") << "an outcome outlived the state it told of";
  }

  struct Refusal {
    const char* name;
    std::function<void(netconnect::sim::Scenario&)> change;
    const char* profile;
    const char* op;
  };
  const std::vector<Refusal> refusals = {
      {"connect",
       [](auto& s) {
         s.wlan.connectResult = false;
         s.timeline = {StateEvent("wlan", "Office WLAN", "Wireless Adapter", 0, 1, 70, 10)};
       },
       "Office WLAN", "connect"},
      {"disconnect", [](auto& s) { s.ndis.disconnectResult = false; }, "LTE Data", "disconnect"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(std::string("a refused ") + refusal.name + " shows why");
    auto scenario = netconnect::host::DefaultScenario();
    scenario.timeline.clear();
    refusal.change(scenario);
    const std::string button = Row(refusal.profile) + " button[data-op=" + refusal.op + "]";
    PlayAndWait(serve, browser, scenario, "document.querySelector('" + button + "').getClientRects().length > 0");
    // A re-read still due could move the rows between finding the button and clicking it.
    Quiet(browser);
    browser.Click(button);
    const std::string prefix = std::string(refusal.op) + " refused: ";
    EXPECT_TRUE(browser.WaitFor(OutcomeOf(refusal.profile) + ".startsWith('" + prefix + "') && " +
                                    OutcomeOf(refusal.profile) + ".length > " + std::to_string(prefix.size()),
                                10s))
        << browser.Evaluate(OutcomeOf(refusal.profile));
    EXPECT_EQ(browser.Evaluate("document.querySelector('" + Row(refusal.profile) + " .outcome').className"),
              "outcome bad");
  }

  struct CardCase {
    const char* card;
    std::function<void(netconnect::sim::Scenario&)> change;
    std::string shows;  // true on the page once the card has followed
  };
  const std::vector<CardCase> cards = {
      {"connections",
       [](auto& s) { s.timeline.push_back(StateEvent("wlan", "Cafe Hotspot", "Wireless Adapter", 1, 1, 55, 10)); },
       "document.querySelector('" + Row("Cafe Hotspot") + "') !== null"},
      {"devices",
       [](auto& s) {
         s.ndis.devices->push_back({"USB Ethernet", "NDIS", "02:00:00:00:00:07", 0, 2});
       },
       "document.querySelector('#devices tr[data-device=\"USB Ethernet\"]') !== null"},
      {"carrier", [](auto& s) { s.netinfo.networkCode = "23415"; },
       "document.getElementById('network-code').textContent === '23415' && "
       "document.getElementById('roaming').textContent === 'roaming'"},
      {"features",
       [&](auto&) {
         features = std::make_unique<netconnect::host::FeatureSwitches>(std::vector<std::string>{"PageTest"});
       },
       "document.getElementById('features').textContent.includes('PageTest')"},
  };
  for (const auto& c : cards) {
    SCOPED_TRACE(std::string("the ") + c.card + " card follows an event");
    Quiet(browser);
    auto scenario = netconnect::host::DefaultScenario();
    c.change(scenario);
    netconnect::sim::World::Instance().Load(scenario);
    EXPECT_FALSE(browser.Evaluate(c.shows).get<bool>()) << "shown before the event";
    Replay(serve);
    EXPECT_TRUE(browser.WaitFor(c.shows, 10s));
  }

  {
    SCOPED_TRACE("the plot: lines break across silence, silent links are left out, a hover reads the values");
    Quiet(browser);
    auto scenario = netconnect::host::DefaultScenario();
    scenario.timeline.clear();
    for (const int delay : {0, 50, 50, 1500, 50, 50}) {
      scenario.timeline.push_back(StateEvent("ndis", "Gap Test", "NDIS Modem", 2, 2, 60, delay));
      scenario.timeline.push_back(StateEvent("dialup", "Wired", "Mobile Broadband Modem", 2, 0, 0, delay));
    }
    netconnect::sim::World::Instance().Load(scenario);
    Replay(serve);
    EXPECT_TRUE(
        browser.WaitFor("document.querySelectorAll('#plot polyline[data-series=\"2|Gap Test\"]').length === 2", 10s))
        << browser.Evaluate("document.querySelectorAll('#plot polyline[data-series=\"2|Gap Test\"]').length");
    EXPECT_TRUE(browser.WaitFor("document.querySelector('" + Row("Wired") + "') !== null", 10s));
    EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#plot [data-series=\"0|Wired\"]').length"), 0);
    EXPECT_EQ(browser.Evaluate("document.getElementById('legend').textContent.includes('Wired')"), false);
    EXPECT_GE(browser.Evaluate("document.querySelectorAll('#plot text.tick').length").get<int>(), 2);
    const json at = browser.Evaluate(
        "(() => { const r = [...document.querySelectorAll('#plot polyline[data-series=\"2|Gap Test\"]')].pop()"
        ".getBoundingClientRect(); return {x: r.right - 1, y: r.top + r.height / 2}; })()");
    browser.Call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", at["x"]}, {"y", at["y"]}});
    EXPECT_TRUE(browser.WaitFor("document.getElementById('readout').textContent.includes('Gap Test 60 %')", 5s))
        << browser.Evaluate("document.getElementById('readout').textContent");
    // By touch: a finger on the first run reads it out, and the read-out stays once it is lifted.
    browser.Call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", 0}, {"y", 0}});
    browser.Evaluate("document.getElementById('readout').textContent = ''");
    const json first = browser.Evaluate(
        "(() => { const r = document.querySelector('#plot polyline[data-series=\"2|Gap Test\"]')"
        ".getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()");
    browser.Call("Input.dispatchTouchEvent",
                 {{"type", "touchStart"}, {"touchPoints", json::array({{{"x", first["x"]}, {"y", first["y"]}}})}});
    browser.Call("Input.dispatchTouchEvent", {{"type", "touchEnd"}, {"touchPoints", json::array()}});
    EXPECT_TRUE(
        browser.WaitFor("document.getElementById('readout').textContent.includes('Gap Test 60 %') && "
                        "document.querySelector('#plot line.cursor') !== null",
                        5s))
        << browser.Evaluate("document.getElementById('readout').textContent");
    // And from the keyboard: the arrows move the read-out back in time.
    const std::string before = browser.Evaluate("document.getElementById('readout').textContent").get<std::string>();
    browser.Evaluate("document.getElementById('plot').focus()");
    // Half the window back: at least 2.5 s, so the read-out's time changes.
    for (int press = 0; press < 10; ++press) {
      for (const char* type : {"keyDown", "keyUp"}) {
        browser.Call("Input.dispatchKeyEvent",
                     {{"type", type}, {"key", "ArrowLeft"}, {"code", "ArrowLeft"}, {"windowsVirtualKeyCode", 37}});
      }
    }
    EXPECT_TRUE(browser.WaitFor("document.getElementById('readout').textContent !== " + json(before).dump(), 5s));
    netconnect::sim::World::Instance().Load(netconnect::host::DefaultScenario());
  }

  EXPECT_EQ(browser.Evaluate(kAccessibilityCheck), json::array()) << "light";
  browser.Evaluate("document.getElementById('advanced').open = true");
  browser.Evaluate("window.scrollTo(0, 0)");
  browser.Resize(1400, browser.Evaluate("document.documentElement.scrollHeight").get<int>());
  EXPECT_EQ(browser.Evaluate(kFitCheck), json::array()) << "1400 px";
  browser.Screenshot(ArtefactDir() + "/serve-page-1400.png");
  browser.ColourScheme("dark");
  EXPECT_EQ(browser.Evaluate(kAccessibilityCheck), json::array()) << "dark";
  browser.Screenshot(ArtefactDir() + "/serve-page-1400-dark.png");
  browser.ColourScheme("light");

  browser.Resize(360, 800);
  EXPECT_EQ(browser.Evaluate(kFitCheck), json::array()) << "360 px";
  EXPECT_EQ(browser.Evaluate(kAccessibilityCheck), json::array()) << "360 px";
  browser.Resize(360, browser.Evaluate("document.documentElement.scrollHeight").get<int>());
  browser.Screenshot(ArtefactDir() + "/serve-page-360.png");
  // Keyboard: Tab moves to a control, and the focus shows.
  for (const char* type : {"keyDown", "keyUp"}) {
    browser.Call("Input.dispatchKeyEvent",
                 {{"type", type}, {"key", "Tab"}, {"code", "Tab"}, {"windowsVirtualKeyCode", 9}});
  }
  EXPECT_EQ(browser.Evaluate("document.activeElement.matches('button, select, input, summary, [tabindex]') && "
                             "getComputedStyle(document.activeElement).outlineStyle !== 'none'"),
            true)
      << browser.Evaluate("document.activeElement.outerHTML");
  EXPECT_EQ(browser.Errors(), json::array());
}

// A client that falls a whole queue behind is cut off; the page says so, comes back by
// itself from the last event it saw, and says that too. This scenario has no timeline,
// so the page offers none to play.
TEST_F(ServeInBrowser, SaysWhenTheStreamDropsAndWhenItResumes) {
  netconnect::host::serve::ServeOptions options;
  options.limits.queue = 4;
  auto scenario = netconnect::host::DefaultScenario();
  scenario.timeline.clear();
  ServeUnderTest serve(options, scenario);
  HeadlessChromium& browser = OpenPage(serve.Server().Url(), 800, 600);
  ASSERT_TRUE(browser.WaitFor("window.netconnect && netconnect.streamOpen && netconnect.rereads >= 1", 20s));
  EXPECT_TRUE(browser.WaitFor("document.querySelectorAll('#status tbody tr').length === 3", 10s));
  EXPECT_EQ(browser.Evaluate("document.getElementById('replay-line').hidden"), true);
  auto& hub = serve.Server().Hub();
  for (int i = 0; i < 3; ++i) hub.Publish(R"({"command":"before the drop"})");
  ASSERT_TRUE(browser.WaitFor("netconnect.arrivals.length === 3", 10s));
  const auto cut = hub.CutOff();
  for (int i = 0; i < 1000000 && hub.CutOff() == cut; ++i) hub.Publish(R"({"command":"burst"})");
  ASSERT_GT(hub.CutOff(), cut) << "the burst never outran the stream";
  EXPECT_TRUE(browser.WaitFor("netconnect.drops === 1 && netconnect.streamOpen && netconnect.banners.length >= 2", 20s))
      << browser.Evaluate("JSON.stringify(netconnect.banners)");
  // Resumed from its Last-Event-ID: nothing it had comes again. (With a queue this short
  // the resume holds only the newest few, and the page says what it lost.)
  const std::string last = std::to_string(hub.Publish(R"({"command":"after the resume"})"));
  ASSERT_TRUE(browser.WaitFor("netconnect.arrivals.length && netconnect.arrivals.at(-1)[0] === " + last, 10s));
  const json ids = browser.Evaluate("netconnect.arrivals.map((a) => a[0])");
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << ids;
  const json banners = browser.Evaluate("netconnect.banners");
  ASSERT_GE(banners.size(), 2u);
  // The last event the page had when it dropped: at least those before the burst.
  const std::string dropText = banners[0].get<std::string>();
  const std::string marker = "dropped after event ";
  ASSERT_NE(dropText.find(marker), std::string::npos) << banners;
  const int had = std::stoi(dropText.substr(dropText.find(marker) + marker.size()));
  ASSERT_GE(had, 3) << banners;
  EXPECT_NE(banners[1].get<std::string>().find("is back; it went on after event " + std::to_string(had) + "."),
            std::string::npos)
      << banners;
  const auto next = std::find(ids.begin(), ids.end(), had) + 1;
  ASSERT_LT(next, ids.end()) << ids;
  const int first = next->get<int>();
  const bool lost = first != had + 1;
  ASSERT_EQ(banners.size(), lost ? 3u : 2u) << "a loss said exactly when there was one: " << banners << ids;
  if (lost) {
    EXPECT_NE(banners[2].get<std::string>().find("events " + std::to_string(had + 1) + " to " +
                                                 std::to_string(first - 1) + " were lost"),
              std::string::npos)
        << banners << ids;
  }
  EXPECT_EQ(browser.Evaluate("document.getElementById('banner').hidden"), false);
  EXPECT_EQ(browser.Errors(), json::array());
}

// serve goes away under an open page: the page says its stream dropped and keeps trying.
// A serve started again on the same port has a token of its own, so the page says it
// can no longer be served and which address to open instead.
TEST_F(ServeInBrowser, SaysWhenTheServerGoesAwayAndWhenItComesBackWithAnotherToken) {
  ServeUnderTest serve;
  HeadlessChromium& browser = OpenPage(serve.Server().Url(), 800, 600);
  ASSERT_TRUE(browser.WaitFor("window.netconnect && netconnect.streamOpen && netconnect.rereads >= 1", 20s));
  serve.Stop();
  EXPECT_TRUE(browser.WaitFor("netconnect.drops === 1 && !netconnect.streamOpen", 20s))
      << browser.Evaluate("JSON.stringify(netconnect.banners)");
  EXPECT_EQ(browser.Evaluate("document.getElementById('live').textContent"), "reconnecting…");
  EXPECT_NE(browser.Evaluate("document.getElementById('banner').textContent").get<std::string>().find("dropped"),
            std::string::npos);
  serve.StartAgain();
  EXPECT_TRUE(browser.WaitFor("netconnect.refused === true", 30s))
      << browser.Evaluate("JSON.stringify(netconnect.banners)");
  EXPECT_NE(browser.Evaluate("document.getElementById('banner').textContent")
                .get<std::string>()
                .find("started again with a new token"),
            std::string::npos);
  EXPECT_EQ(browser.Evaluate("document.getElementById('live').textContent"), "not served");
  EXPECT_EQ(browser.Evaluate("netconnect.drops"), 1) << "one drop, one banner";
}

// A timeline of 1,000 events (each by both paths, streamed once): when each was queued for the streams,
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
  HeadlessChromium& browser = OpenPage(serve.Server().Url(), 1280, 1000);
  ASSERT_TRUE(browser.WaitFor("window.netconnect && netconnect.streamOpen", 20s));
  // Let the play at start finish and reach the page before the measured one begins.
  std::uint64_t before = 0;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(mutex);
    if (published.size() >= 1000 && published.rbegin()->first == before) break;
    before = published.empty() ? 0 : published.rbegin()->first;
  }
  const json arrived = browser.Evaluate("netconnect.arrivals.length");
  const auto replay = serve.Send("POST", "/api/timeline", serve.Allowed(), "{}");
  ASSERT_TRUE(replay && replay->status == 200);
  const std::uint64_t expectedLast = before + 1 + 1000;  // the timeline object, then every event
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
  ASSERT_EQ(delays.size(), 1000u);
  std::sort(delays.begin(), delays.end());
  const double median = (delays[499] + delays[500]) / 2;
  const double p99 = delays[989];
  const double worst = delays.back();
  char line[200];
  std::snprintf(line, sizeof line,
                "event delay from report to page over 1000 events: median %.2f ms, 99th percentile "
                "%.2f ms, worst %.2f ms\n",
                median, p99, worst);
  std::printf("%s", line);
  std::filesystem::create_directories(ArtefactDir());
  std::ofstream(ArtefactDir() + "/serve-delay.txt") << line;
  RecordProperty("median_ms", std::to_string(median));
  RecordProperty("worst_ms", std::to_string(worst));
}

}  // namespace
