/*
 * Drives a headless Chromium over the DevTools protocol, through a pair of pipes and not a network
 * port. The constructor forks the browser; the destructor asks it to close, reaps it and removes
 * its profile folder. Commands go through Call, which writes one JSON message and waits in Read
 * for the answer with the same id, so only one is under way at a time. Open must come before the
 * page operations, since it makes the tab and the session they are sent to. Errors, WaitFor and
 * Click are built on Evaluate. A refused command or a timeout ends in a std::runtime_error.
 */
#include "tests/serve/headless_chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace netconnect::test {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// Each character adds six bits, and a byte leaves as soon as eight are gathered. "TWFu" is 19, 22,
// 5, 46, or 24 bits, which come out as the three bytes "Man". Bits left over at the end are
// dropped.
std::string Base64Decode(const std::string& text) {
  std::string out;
  unsigned int buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else {
      continue;  // padding
    }
    // The buffer is never cleared: bits already written out move up and fall off the unsigned
    // value, and the mask below keeps them out of the next byte.
    buffer = (buffer << 6) | static_cast<unsigned int>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace

// A NETCONNECT_CHROMIUM that is set decides alone: if it names nothing executable the answer is
// empty, and PATH is not searched. An empty answer means no browser was found.
std::string HeadlessChromium::Find() {
  if (const char* configured = std::getenv("NETCONNECT_CHROMIUM")) return Executable(configured) ? configured : "";
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      std::string candidate = dir + "/" + name;
      if (Executable(candidate)) return candidate;
    }
  }
  return {};
}

HeadlessChromium::HeadlessChromium(const std::string& binary, int width, int height)
    : m_width(width), m_height(height) {
  // A writable array and not a literal, because mkdtemp replaces the X's in place.
  char profile[] = "/tmp/nc-chromium-XXXXXX";
  if (mkdtemp(profile) == nullptr) throw std::runtime_error("no folder for the browser profile");
  m_profileDir = profile;
  int toBrowser[2];
  int fromBrowser[2];
  // Close-on-exec keeps these four descriptors out of the browser, which gets only the copies made
  // for it after the fork.
  if (pipe2(toBrowser, O_CLOEXEC) != 0 || pipe2(fromBrowser, O_CLOEXEC) != 0) {
    throw std::runtime_error("no pipes for the browser");
  }
  std::vector<std::string> args = {binary,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + m_profileDir,
                                   "--remote-debugging-pipe",
                                   "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  // Chromium refuses to start as root with its sandbox; our users are not root.
  if (geteuid() == 0) args.emplace_back("--no-sandbox");
  args.emplace_back("about:blank");
  // Built before the fork: the child of a process with threads may not allocate.
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until execv.
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  m_pid = fork();
  if (m_pid == 0) {
    // Above 3 and 4 first, so the dup2 below always makes a new, inheritable descriptor.
    const int in = fcntl(toBrowser[0], F_DUPFD, 10);
    const int out = fcntl(fromBrowser[1], F_DUPFD, 10);
    // With --remote-debugging-pipe the browser reads commands from descriptor 3 and writes its
    // answers to 4.
    dup2(in, 3);
    dup2(out, 4);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, which exit would run and flush a second time.
    _exit(127);
  }
  // The parent gives up the browser's ends. If it kept the write end of the answer pipe, read
  // would never report the end after the browser has died.
  close(toBrowser[0]);
  close(fromBrowser[1]);
  m_toBrowser = toBrowser[1];
  m_fromBrowser = fromBrowser[0];
  if (m_pid < 0) throw std::runtime_error("cannot start the browser");
}

HeadlessChromium::~HeadlessChromium() {
  if (m_pid > 0) {
    // A destructor must not throw, and a browser that no longer answers still has to be reaped
    // below.
    try {
      Call("Browser.close", json::object(), std::chrono::seconds(5));
    } catch (const std::exception&) {
    }
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // waitpid answers 0 while the browser still runs. After ten seconds it is killed, and the
    // blocking waitpid then collects it so that no zombie remains.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (m_toBrowser >= 0) close(m_toBrowser);
  if (m_fromBrowser >= 0) close(m_fromBrowser);
  std::error_code ignored;
  // Comes after the browser has been waited for, as it writes to this folder while it runs. The
  // error_code form reports failure without throwing.
  if (!m_profileDir.empty()) std::filesystem::remove_all(m_profileDir, ignored);
}

namespace {

// Runs before the page's own scripts: every kind of error a page can have, as text.
constexpr const char* kErrorCollector = R"js(
window.__pageErrors = [];
window.addEventListener('error', (e) => {
  window.__pageErrors.push(e.message || `failed to load ${e.target && (e.target.src || e.target.href)}`);
}, true);
window.addEventListener('unhandledrejection', (e) => window.__pageErrors.push(`unhandled: ${e.reason}`));
document.addEventListener('securitypolicyviolation', (e) =>
  window.__pageErrors.push(`refused by ${e.violatedDirective}: ${e.blockedURI}`));
const consoleError = console.error;
console.error = (...args) => { window.__pageErrors.push(args.join(' ')); consoleError.apply(console, args); };
)js";

}  // namespace

json HeadlessChromium::Call(const std::string& method, json params, std::chrono::milliseconds timeout) {
  const int id = m_nextId++;
  json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  // Page commands must name the tab's session, while Target and Browser commands go to the browser
  // itself: Page.navigate gets the id, Target.createTarget does not.
  if (!m_session.empty() && method.rfind("Target.", 0) != 0 && method.rfind("Browser.", 0) != 0) {
    message["sessionId"] = m_session;
  }
  std::string text = message.dump();
  // A zero byte ends each message. It cannot occur inside one, since dump escapes control
  // characters.
  text.push_back('\0');
  // write may take only part of the text, so the loop goes on from what was sent.
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t n = write(m_toBrowser, text.data() + sent, text.size() - sent);
    if (n <= 0) throw std::runtime_error("the browser's pipe is closed");
    sent += static_cast<std::size_t>(n);
  }
  return Read(id, Clock::now() + timeout);
}

// m_pending outlives the call, because one read can end in the middle of a message or bring
// several. Whole messages already there are handled before the pipe is read again.
json HeadlessChromium::Read(int id, Clock::time_point deadline) {
  for (;;) {
    for (std::size_t end; (end = m_pending.find('\0')) != std::string::npos;) {
      // With exceptions turned off, broken JSON gives a discarded value, which is not an object
      // and is skipped below.
      json message = json::parse(m_pending.substr(0, end), nullptr, false);
      m_pending.erase(0, end + 1);
      // Events have no id; the answer to another command cannot come, since we wait for each.
      if (!message.is_object() || !message.contains("id") || message["id"] != id) continue;
      if (message.contains("error")) throw std::runtime_error("the browser refused: " + message["error"].dump());
      return message.value("result", json::object());
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) throw std::runtime_error("the browser did not answer in time");
    pollfd fd{m_fromBrowser, POLLIN, 0};
    // A timeout or an interrupting signal just goes round again, and the deadline check above
    // decides whether to give up.
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(m_fromBrowser, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("the browser closed its pipe");
    m_pending.append(buffer, static_cast<std::size_t>(n));
  }
}

void HeadlessChromium::Open(const std::string& url) {
  // Closed first, so the last test's page stops asking its vanished server.
  if (!m_target.empty()) Call("Target.closeTarget", {{"targetId", m_target}});
  // The tab starts blank so that the error collector is in place before the real page loads.
  // Navigating at once would miss the page's early errors.
  const json target = Call("Target.createTarget", {{"url", "about:blank"}});
  m_target = target["targetId"].get<std::string>();
  const json attached = Call("Target.attachToTarget", {{"targetId", m_target}, {"flatten", true}});
  m_session = attached["sessionId"].get<std::string>();
  // The size override belongs to the tab, so a new one has to be given it again.
  Resize(m_width, m_height);
  Call("Page.enable");
  Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kErrorCollector}});
  // The answer does not mean that the page has finished loading; a test waits for what it needs
  // with WaitFor.
  Call("Page.navigate", {{"url", url}});
}

void HeadlessChromium::Resize(int width, int height) {
  m_width = width;
  m_height = height;
  Call("Emulation.setDeviceMetricsOverride",
       {{"width", m_width}, {"height", m_height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

// Applies to the tab that is open now, so Open has to come first.
void HeadlessChromium::ColourScheme(const std::string& scheme) {
  Call("Emulation.setEmulatedMedia",
       {{"features", json::array({{{"name", "prefers-color-scheme"}, {"value", scheme}}})}});
}

// An empty array is truthy in JavaScript, so a page without errors gives []. Only a missing
// collector gives the fallback text, which keeps it from passing for a page without errors.
json HeadlessChromium::Errors() { return Evaluate("window.__pageErrors || ['the error collector is missing']"); }

json HeadlessChromium::Evaluate(const std::string& expression) {
  const json result = Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
  if (result.contains("exceptionDetails")) {
    throw std::runtime_error("the page threw: " + result["exceptionDetails"].dump());
  }
  // An expression that yields undefined comes back without a value and is given as null.
  return result["result"].value("value", json());
}

// The condition is tested before the time is, so it is evaluated at least once even with a timeout
// of zero. An expression that throws in the page ends the wait with an exception.
bool HeadlessChromium::WaitFor(const std::string& expression, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (Evaluate("Boolean(" + expression + ")") == json(true)) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Dumping the selector as JSON makes it a quoted script string, so quotes inside it do no harm.
// The element is scrolled into view first because mouse events take viewport coordinates: a box at
// x 100 with width 40 is clicked at 120. A selector that matches nothing makes the script throw,
// and so Evaluate too.
void HeadlessChromium::Click(const std::string& selector) {
  const json box = Evaluate("(() => { const e = document.querySelector(" + json(selector).dump() +
                            "); e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                            " return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()");
  for (const char* type : {"mousePressed", "mouseReleased"}) {
    Call("Input.dispatchMouseEvent",
         {{"type", type}, {"x", box["x"]}, {"y", box["y"]}, {"button", "left"}, {"clickCount", 1}});
  }
}

void HeadlessChromium::Screenshot(const std::string& path) {
  const json shot = Call("Page.captureScreenshot", {{"format", "png"}});
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream is closed at the end of this statement, so the file is written out when
  // the method returns.
  std::ofstream(path, std::ios::binary) << Base64Decode(shot["data"].get<std::string>());
}

}  // namespace netconnect::test
