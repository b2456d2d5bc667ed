#pragma once
// A sink that writes down what a back-end tells it ("state v0 2", "message v1 removed")
// and lets a test wait, with a deadline, until a line has arrived.

#include <netconnect/netconnect_interfaces.h>
#include <netconnect/utf16_string.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace netconnect::test {

class RecordingSink : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus* status) override {
    std::string line = "state";
    if (status != nullptr && status->MoveFirst()) {
      const unsigned short* device = status->GetDeviceName();
      line += " " + (device ? netconnect::ToUtf8(device) : std::string("<null>")) + " " +
              std::to_string(status->GetConnectState()) + " " + std::to_string(status->GetConnectType());
    }
    Add(line);
    if (m_onCall) m_onCall();
  }
  void OnConnectMessage(const unsigned short* text) override {
    Add("message " + (text ? netconnect::ToUtf8(text) : std::string("<null>")));
    if (m_onCall) m_onCall();
  }

  // Runs inside every call, after the line is written down.
  void OnCall(std::function<void()> call) { m_onCall = std::move(call); }

  bool WaitFor(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, limit,
                              [&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
  }
  bool WaitForCount(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, limit, [&] { return m_lines.size() >= n; });
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  std::size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_lines.size();
  }

 private:
  void Add(std::string line) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(std::move(line));
    m_arrived.notify_all();
  }
  mutable std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<std::string> m_lines;
  std::function<void()> m_onCall;
};

// Index of the first line equal to `line` at or after `from`; npos when none.
inline std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  return std::string::npos;
}

}  // namespace netconnect::test
