#pragma once
// A scripted modem on a pseudo-terminal pair, for the tests: the plugin opens Port(), the
// emulator answers each command line ("AT+CIMI") from its script. A rule can delay its
// answer, put unsolicited codes or garbage before it, stay silent (a modem that never
// answers) or hang up (the pty master closes under the plugin). Commands without a rule
// answer ERROR, except AT, ATH, AT+CMEE=1, AT+CREG=2, AT+CEREG=2 and lines of the basic
// settings E, V and Q (with +CMEE=1 at their end, "ATE0V1Q0+CMEE=1"), which answer OK and
// take effect: V0 sends final codes as digits, Q1 sends none. A rule that has answered its
// `times` no longer matches, so a later rule for the same command takes over. "AT+COPS?"
// first looks for a rule "AT+COPS?#N", N the format the last "AT+COPS=3,N" chose.

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netconnect::test {

// The line the plugin opens every session with.
inline constexpr const char* kModemInit = "ATE0V1Q0+CMEE=1";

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
  bool numeric = false;     // starts in ATV0
  bool quiet = false;       // starts in ATQ1
};

class ModemEmulator {
 public:
  explicit ModemEmulator(ModemScript script);
  ~ModemEmulator();
  ModemEmulator(const ModemEmulator&) = delete;
  ModemEmulator& operator=(const ModemEmulator&) = delete;

  const std::string& Port() const { return m_port; }
  bool Ready() const { return m_master >= 0; }
  // The command lines received so far ("" for a bare CR).
  std::vector<std::string> Received() const;
  // Sends `line` as an unsolicited code now.
  bool Inject(const std::string& line);

 private:
  void Run();
  void Answer(const std::string& command);
  bool Send(const std::string& bytes);
  // Sends one line of an answer in the form V and Q ask for.
  bool SendLine(const std::string& line);
  // Applies the settings of a line of basic commands; false when it is no such line.
  bool ApplySettings(const std::string& command);
  bool Sleep(std::chrono::milliseconds delay);

  ModemScript m_script;
  std::string m_port;
  int m_master = -1;
  int m_slave = -1;  // held open so the pty stays up between the plugin's opens
  int m_stop[2] = {-1, -1};
  bool m_echo = false;
  bool m_numeric = false;
  bool m_quiet = false;
  std::mutex m_sendMutex;
  std::string m_copsFormat = "0";
  mutable std::mutex m_mutex;
  std::vector<std::string> m_received;
  std::thread m_thread;
};

}  // namespace netconnect::test
