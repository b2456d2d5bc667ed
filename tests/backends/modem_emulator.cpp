/*
 * Plays the modem side of a pseudo-terminal: one thread reads bytes from the master, cuts them
 * into command lines at each CR, records them and answers from the script, or from a small set of
 * built-in commands when no rule matches. Answer lines pass through SendLine, which shapes them by
 * the V and Q settings, then through Send, the one place that writes to the master. After
 * construction the echo, numeric and quiet settings belong to that thread, while the received
 * lines and the writes each have a mutex because tests call in from other threads.
 */
#include "tests/backends/modem_emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace netconnect::test {

namespace {

// The digit of a final code in ATV0; empty for a line that is none.
std::string DigitOf(const std::string& line) {
  static const std::pair<const char*, const char*> kCodes[] = {
      {"OK", "0"},    {"CONNECT", "1"},     {"RING", "2"}, {"NO CARRIER", "3"},
      {"ERROR", "4"}, {"NO DIALTONE", "6"}, {"BUSY", "7"}, {"NO ANSWER", "8"}};
  for (const auto& [text, digit] : kCodes) {
    // The space in "CONNECT " matters: "CONNECT 9600" gives "1", but "CONNECTED" is no final code.
    if (line == text || (std::string(text) == "CONNECT" && line.rfind("CONNECT ", 0) == 0)) return digit;
  }
  return line.rfind("+CME ERROR", 0) == 0 ? "4" : "";
}

}  // namespace

ModemEmulator::ModemEmulator(ModemScript script)
    : m_script(std::move(script)), m_echo(m_script.echo), m_numeric(m_script.numeric), m_quiet(m_script.quiet) {
  m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Any failure here leaves the thread unstarted and Port() empty; the destructor copes because
  // unopened descriptors stay -1.
  if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 || pipe2(m_stop, O_CLOEXEC) != 0) return;
  char name[128] = {};
  if (ptsname_r(m_master, name, sizeof name) != 0) return;
  m_port = name;
  m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (m_slave >= 0 && tcgetattr(m_slave, &tio) == 0) {
    // Without raw mode the terminal would echo the emulator's own output back to it as commands
    // and turn CR into LF.
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
  }
  m_thread = std::thread([this] { Run(); });
}

ModemEmulator::~ModemEmulator() {
  // The byte is never read, so the pipe stays readable and ends both Run's poll and any Sleep; the
  // join must come before the descriptors close.
  if (m_stop[1] >= 0) (void)!write(m_stop[1], "x", 1);
  if (m_thread.joinable()) m_thread.join();
  for (int fd : {m_master, m_slave, m_stop[0], m_stop[1]}) {
    if (fd >= 0) close(fd);
  }
}

std::vector<std::string> ModemEmulator::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

bool ModemEmulator::Sleep(std::chrono::milliseconds delay) {
  if (delay.count() <= 0) return true;
  pollfd fd{m_stop[0], POLLIN, 0};
  // True only when the whole delay passed; false tells the caller to stop.
  return poll(&fd, 1, static_cast<int>(delay.count())) == 0;
}

bool ModemEmulator::Inject(const std::string& line) { return Send("\r\n" + line + "\r\n"); }

bool ModemEmulator::SendLine(const std::string& line) {
  const std::string digit = DigitOf(line);
  // RING has a digit but is still sent as text, and like information lines it ignores Q1.
  if (digit.empty() || line == "RING") return Send(m_numeric ? line + "\r\n" : "\r\n" + line + "\r\n");
  if (m_quiet) return true;
  return Send(m_numeric ? digit + "\r" : "\r\n" + line + "\r\n");
}

bool ModemEmulator::ApplySettings(const std::string& command) {
  if (command.rfind("AT", 0) != 0) return false;
  std::string rest = command.substr(2);
  bool cmee = false;
  if (const auto plus = rest.find("+CMEE="); plus != std::string::npos && rest.substr(plus) == "+CMEE=1") {
    rest.erase(plus);
    cmee = true;
  }
  // Worked on as copies, so a line that fails halfway changes nothing. "ATE0V1Q0+CMEE=1" loses its
  // tail above and is read here as the pairs E0, V1, Q0.
  bool echo = m_echo, numeric = m_numeric, quiet = m_quiet;
  for (std::size_t i = 0; i < rest.size(); i += 2) {
    if (i + 1 >= rest.size() || (rest[i + 1] != '0' && rest[i + 1] != '1')) return false;
    const bool on = rest[i + 1] == '1';
    if (rest[i] == 'E') {
      echo = on || (m_echo && m_script.stickyEcho);
    } else if (rest[i] == 'V') {
      numeric = !on;
    } else if (rest[i] == 'Q') {
      quiet = on;
    } else {
      return false;
    }
  }
  if (rest.empty() && !cmee) return command == "AT";
  m_echo = echo;
  m_numeric = numeric;
  m_quiet = quiet;
  return true;
}

bool ModemEmulator::Send(const std::string& bytes) {
  // Held for the whole loop, so an injected line cannot land inside an answer line.
  std::lock_guard lock(m_sendMutex);
  if (m_master < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ModemEmulator::Run() {
  std::string buffer;
  for (;;) {
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0 || m_master < 0) return;
    char chunk[256];
    const ssize_t n = read(m_master, chunk, sizeof chunk);
    if (n <= 0) {
      // A failing read returns at once, so this pause keeps the loop from spinning.
      if (!Sleep(std::chrono::milliseconds(5))) return;
      continue;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
    // An unfinished command waits in the buffer: "AT\rAT+C" yields "AT" and keeps "AT+C" for the
    // next read.
    for (std::size_t end; (end = buffer.find('\r')) != std::string::npos;) {
      std::string command = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      command.erase(std::remove(command.begin(), command.end(), '\n'), command.end());
      {
        // A bare CR is kept too: it aborts a dial.
        std::lock_guard lock(m_mutex);
        m_received.push_back(command);
      }
      if (command.empty()) continue;
      Answer(command);
      if (m_master < 0) return;
    }
  }
}

void ModemEmulator::Answer(const std::string& command) {
  // Echoed before any setting changes, so ATE0 itself is still echoed.
  if (m_echo) Send(command + "\r");
  if (command.rfind("AT+COPS=3,", 0) == 0) m_copsFormat = command.substr(10);
  const auto find = [&](const std::string& name) {
    return std::find_if(m_script.rules.begin(), m_script.rules.end(),
                        [&](const ModemRule& r) { return r.command == name && r.times != 0; });
  };
  auto rule = command == "AT+COPS?" ? find("AT+COPS?#" + m_copsFormat) : m_script.rules.end();
  if (rule == m_script.rules.end()) rule = find(command);
  if (rule == m_script.rules.end()) {
    const bool ok = command == "ATH" || command == "AT+CREG=2" || command == "AT+CEREG=2" || ApplySettings(command);
    SendLine(ok ? "OK" : "ERROR");
    return;
  }
  if (rule->times > 0) --rule->times;
  const ModemRule chosen = *rule;
  if (!Sleep(chosen.delay)) return;
  if (chosen.action == ModemRule::Action::Silent) return;
  // Applied before the reply goes out, so a scripted OK to "ATV0" is already sent as "0\r".
  if (!chosen.reply.empty() && chosen.reply.back() == "OK") ApplySettings(command);
  for (const auto& line : chosen.reply) SendLine(line);
  if (chosen.action == ModemRule::Action::HangUp) {
    // The lock keeps Send off a closing descriptor; -1 then makes later sends fail and ends Run.
    std::lock_guard lock(m_sendMutex);
    close(m_master);
    m_master = -1;
    close(m_slave);
    m_slave = -1;
  }
}

}  // namespace netconnect::test
