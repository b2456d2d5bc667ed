#pragma once
// A scripted modem on a pseudo-terminal pair, for the tests: the plugin opens Port(), the
// emulator answers each command line ("AT+CIMI") from its script. A rule can delay its
// answer, put unsolicited codes or garbage before it, stay silent (a modem that never
// answers) or hang up (the pty master closes under the plugin). Commands without a rule
// answer ERROR, except AT, ATE0, ATE1 and ATH, which answer OK. A rule that has answered
// its `times` no longer matches, so a later rule for the same command takes over. "AT+COPS?" first looks
// for a rule "AT+COPS?#N", N the format the last "AT+COPS=3,N" chose.

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netconnect::test {

struct ModemRule {
  enum class Action { Answer, Silent, HangUp };
  std::string command;
  std::vector<std::string> reply;  // lines, each sent as "\r\n<line>\r\n"
  std::chrono::milliseconds delay{0};
  Action action = Action::Answer;
  int times = -1;  // how often the rule answers before it stops matching; -1: always
};

struct ModemScript {
  std::vector<ModemRule> rules;
  bool echo = false;        // echoes command lines, until ATE0
  bool stickyEcho = false;  // keeps echoing after ATE0
};

class ModemEmulator {
 public:
  explicit ModemEmulator(ModemScript script);
  ~ModemEmulator();
  ModemEmulator(const ModemEmulator&) = delete;
  ModemEmulator& operator=(const ModemEmulator&) = delete;

  const std::string& Port() const { return m_port; }
  bool Ready() const { return m_master >= 0; }
  // The command lines received so far.
  std::vector<std::string> Received() const;

 private:
  void Run();
  void Answer(const std::string& command);
  bool Send(const std::string& bytes);
  bool Sleep(std::chrono::milliseconds delay);

  ModemScript m_script;
  std::string m_port;
  int m_master = -1;
  int m_slave = -1;  // held open so the pty stays up between the plugin's opens
  int m_stop[2] = {-1, -1};
  bool m_echo = false;
  std::string m_copsFormat = "0";
  mutable std::mutex m_mutex;
  std::vector<std::string> m_received;
  std::thread m_thread;
};

}  // namespace netconnect::test
