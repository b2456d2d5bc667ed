#pragma once
// An AT peer in memory, for the channel's own tests: each command written queues the bytes
// the script gives for it ("\r\nOK\r\n" for AT and commands it does not know), Queue()
// adds bytes between commands, and a read with nothing queued is a timeout at once.

#include <map>
#include <string>
#include <vector>

#include "backends/modem/at_link.h"

namespace netconnect::test {

class ScriptedLink final : public backends::AtLink {
 public:
  explicit ScriptedLink(std::map<std::string, std::string> answers) : m_answers(std::move(answers)) {}
  backends::PortResult Write(const std::string& bytes, Clock::time_point, int) override {
    const std::string command = bytes.substr(0, bytes.find('\r'));
    m_written.push_back(command);
    const auto it = m_answers.find(command);
    m_incoming += it != m_answers.end() ? it->second : "\r\nOK\r\n";
    return backends::PortResult::Ok;
  }
  backends::PortResult Read(std::string& out, Clock::time_point, int) override {
    if (m_incoming.empty()) return backends::PortResult::Timeout;
    out += m_incoming;
    m_incoming.clear();
    return backends::PortResult::Ok;
  }
  void Queue(const std::string& bytes) { m_incoming += bytes; }
  const std::vector<std::string>& Written() const { return m_written; }

 private:
  std::map<std::string, std::string> m_answers;
  std::string m_incoming;
  std::vector<std::string> m_written;
};

}  // namespace netconnect::test
