#pragma once
// Headless Chromium driven over its DevTools protocol on a pipe (fd 3 in, fd 4 out,
// messages ended by NUL): no port, no WebSocket, nothing but the browser and us.

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace netconnect::test {

class HeadlessChromium {
 public:
  // $NETCONNECT_CHROMIUM, else chromium or chromium-browser on PATH; "" when none is found.
  static std::string Find();

  // Starts the browser with a fresh profile; throws std::runtime_error when it cannot.
  explicit HeadlessChromium(const std::string& binary, int width = 1280, int height = 1000);
  // Closes the browser (killing it if it does not go) and removes the profile.
  ~HeadlessChromium();
  HeadlessChromium(const HeadlessChromium&) = delete;
  HeadlessChromium& operator=(const HeadlessChromium&) = delete;

  // Sends one command and returns its result; throws on an error answer or after `timeout`.
  nlohmann::json Call(const std::string& method, nlohmann::json params = nlohmann::json::object(),
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Opens a page on `url` and makes it the target of Evaluate, Click and Screenshot; the
  // page opened before is closed.
  // The page's errors (uncaught exceptions, rejections, failed loads, refused by the
  // Content-Security-Policy, console.error) are kept for Errors from its first line on.
  void Open(const std::string& url);
  // The window's size from now on, as a desktop browser's (no touch, scale 1).
  void Resize(int width, int height);
  // Emulates `prefers-color-scheme: SCHEME` ("light" or "dark").
  void ColourScheme(const std::string& scheme);
  // The errors the page has had so far, one text each.
  nlohmann::json Errors();
  // The value of a JavaScript expression in the page (returned by value).
  nlohmann::json Evaluate(const std::string& expression);
  // Evaluates `expression` every 50 ms until it is true or `timeout` passes; the last answer.
  bool WaitFor(const std::string& expression, std::chrono::milliseconds timeout);
  // A real mouse click (pressed and released) at the middle of the element `selector`.
  void Click(const std::string& selector);
  // The page as a PNG file at `path`.
  void Screenshot(const std::string& path);

 private:
  nlohmann::json Read(int id, std::chrono::steady_clock::time_point deadline);

  pid_t m_pid = -1;
  int m_toBrowser = -1;
  int m_fromBrowser = -1;
  int m_width;
  int m_height;
  std::string m_profileDir;
  std::string m_pending;  // bytes read past the last whole message
  std::string m_target;   // the page's target id
  std::string m_session;  // the page's flat session id
  int m_nextId = 1;
};

}  // namespace netconnect::test
