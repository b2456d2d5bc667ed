/*
 * Plays the modem's end of an AT line: one thread accepts a connection, cuts the incoming bytes
 * into commands at each carriage return and writes back answers built from the current settings.
 * The test thread changes those settings under the mutex the serving loop also takes, so a change
 * falls between two commands, not inside one. A stop pipe is polled beside each socket, which lets
 * the destructor end the thread while it waits. Contexts, the operator format and the log of
 * commands outlive a connection, while the data mode is reset by a new one.
 */
#include "tests/modem_mm/at_socket_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace netconnect::test {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kIdentity = {{
    {"ATI", "Peer Modem 1"},
    {"AT+GCAP", "+GCAP: +CGSM"},
    {"AT+CGMI", "Peer Systems"},
    {"AT+CGMM", "PM-1"},
    {"AT+CGMR", "1.0"},
    {"AT+CGSN", "356938035643809"},
}};

// Settings ModemManager sends while it sets the modem up: taken, answered OK.
constexpr std::array<std::string_view, 14> kAccepted = {"AT",   "ATE0",     "ATV1",     "AT+CMEE=",  "ATX",
                                                        "AT&C", "AT+CFUN=", "AT+CREG=", "AT+CGREG=", "AT+CTZU=",
                                                        "ATH",  "AT+CPLS=", "AT+CMER=", "AT+CGACT="};

// Indicator 2 is the signal (0..5), 3 the service, 5 roaming, as a handset reports them.
constexpr std::string_view kIndicators =
    "+CIND: (\"battchg\",(0-5)),(\"signal\",(0-5)),(\"service\",(0-1)),(\"call\",(0-1)),(\"roam\",(0-1)),"
    "(\"smsfull\",(0-1)),(\"callsetup\",(0-3))";
constexpr std::string_view kContextFormats = "+CGDCONT: (1-10),\"IP\",,,(0-2),(0-4)";

// send() may take only part of the bytes, so the rest is offered again until all are gone. On
// false, a first part may already have been sent. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the test program.
bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The cast matters: toupper() is undefined for a negative char.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// A socket file left at the path would make bind() fail, so it is removed first. After any failure
// m_listen is -1, Listening() answers false and no thread runs.
AtSocketPeer::AtSocketPeer(std::string path) : m_path(std::move(path)) {
  ::unlink(m_path.c_str());
  m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy() writes no NUL; the zeroed address and the byte held back supply it.
  m_path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listen, 4) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0) {
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
    return;
  }
  // Started last, because Run polls both the listening socket and the stop pipe.
  m_thread = std::thread([this] { Run(); });
}

AtSocketPeer::~AtSocketPeer() {
  // The byte is never read, so the pipe stays readable: Serve returns on it, and then Run does
  // too. The descriptors are closed only after the join, as the thread polls them until then.
  if (m_stop[1] >= 0) (void)!::write(m_stop[1], "x", 1);
  if (m_thread.joinable()) m_thread.join();
  for (const int fd : {m_listen, m_stop[0], m_stop[1]}) {
    if (fd >= 0) ::close(fd);
  }
  ::unlink(m_path.c_str());
}

// Nothing is sent from here: the new values show in the next answers, and a test that wants them
// noticed sooner pushes a code with Inject.
void AtSocketPeer::SetNetwork(const PeerNetwork& network) {
  std::lock_guard lock(m_mutex);
  m_network = network;
}

// Any text but "READY" also makes AT+CIMI answer an error instead of the IMSI.
void AtSocketPeer::SetPin(const std::string& pin) {
  std::lock_guard lock(m_mutex);
  m_pin = pin;
}

void AtSocketPeer::SetImsi(const std::string& imsi) {
  std::lock_guard lock(m_mutex);
  m_imsi = imsi;
}

void AtSocketPeer::SetDial(PeerDial dial) {
  std::lock_guard lock(m_mutex);
  m_dial = dial;
}

// Shuts the stream down but leaves the close to Run, which owns the descriptor.
void AtSocketPeer::Drop(bool refuse) {
  std::lock_guard lock(m_mutex);
  m_refuse = refuse;
  // The serving loop sees the end of the stream and closes its side.
  if (m_connection >= 0) ::shutdown(m_connection, SHUT_RDWR);
}

bool AtSocketPeer::Refusing() const {
  std::lock_guard lock(m_mutex);
  return m_refuse;
}

// The lock keeps a pushed code from landing in the middle of an answer, since Serve sends its
// answers with it held.
bool AtSocketPeer::Inject(const std::string& line) {
  std::lock_guard lock(m_mutex);
  return m_connection >= 0 && SendAll(m_connection, "\r\n" + line + "\r\n");
}

std::vector<std::string> AtSocketPeer::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

void AtSocketPeer::Run() {
  for (;;) {
    pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    bool refused = false;
    {
      std::lock_guard lock(m_mutex);
      refused = m_refuse;
      // A refused connection is accepted and closed without being served; m_connection stays -1,
      // so Inject answers false meanwhile.
      if (!refused) m_connection = fd;
      m_dataMode = false;
    }
    if (!refused) Serve(fd);
    {
      // Cleared before the close, so that Drop and Inject cannot reach a descriptor number that is
      // closed and perhaps reused.
      std::lock_guard lock(m_mutex);
      m_connection = -1;
    }
    ::close(fd);
  }
}

void AtSocketPeer::Serve(int fd) {
  std::string pending;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(n));
    // What follows the last carriage return stays in `pending` for the next read. From
    // "AT\r\nATI\r" come "AT" and "\nATI", whose line feed is then stripped.
    for (std::size_t end; (end = pending.find('\r')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      while (!line.empty() && (line.front() == '\n' || line.front() == ' ')) line.erase(0, 1);
      if (line.empty()) continue;
      std::lock_guard lock(m_mutex);
      // After CONNECT the line would carry PPP: nothing is answered until it is reopened.
      if (m_dataMode) continue;
      // Logged before it is answered, so a command whose answer has arrived is already in
      // Received().
      m_received.push_back(line);
      if (!SendAll(fd, Answer(line))) return;
    }
  }
}

// Called with the lock held.
std::string AtSocketPeer::Answer(const std::string& line) {
  const std::string command = Upper(line);
  const auto reply = [](const std::string& text) { return "\r\n" + text + "\r\n\r\nOK\r\n"; };
  const bool registered = m_network.registration == 1 || m_network.registration == 5;
  for (const auto& [query, text] : kIdentity) {
    if (command == query) return reply(std::string(text));
  }
  if (command == "AT+CPIN?") return reply("+CPIN: " + m_pin);
  if (command == "AT+CIMI") return m_pin == "READY" ? reply(m_imsi) : "\r\n+CME ERROR: 11\r\n";
  if (command == "AT+CFUN?") return reply("+CFUN: 1");
  if (command == "AT+CSQ") return reply("+CSQ: " + std::to_string(m_network.csq) + ",99");
  if (command == "AT+CREG?") return reply("+CREG: 2," + std::to_string(m_network.registration));
  if (command == "AT+CGREG?") return reply("+CGREG: 2," + std::to_string(m_network.registration));
  if (command.rfind("AT+COPS=3,", 0) == 0) {
    // The ten characters of "AT+COPS=3," are cut off: "AT+COPS=3,2" leaves "2", and AT+COPS? then
    // gives the network's code instead of its name.
    m_copsFormat = command.substr(10);
    return "\r\nOK\r\n";
  }
  if (command == "AT+COPS?") {
    if (!registered) return reply("+COPS: 0");
    const std::string& name = m_copsFormat == "2" ? m_network.code : m_network.name;
    return reply("+COPS: 0," + m_copsFormat + ",\"" + name + "\",2");
  }
  if (command == "AT+CIND=?") return reply(std::string(kIndicators));
  if (command == "AT+CIND?")
    return reply("+CIND: 5," + std::to_string(m_network.signalLevel) + "," + (registered ? "1" : "0") + ",0," +
                 (m_network.registration == 5 ? "1" : "0") + ",0,0");
  if (command == "AT+CMER=?") return reply("+CMER: (0-3),(0),(0),(0-2),(0-1)");
  // Has to come before the "AT+CGDCONT=" prefix below, which would take "?" for a context id and
  // answer ERROR.
  if (command == "AT+CGDCONT=?") return reply(std::string(kContextFormats));
  if (command == "AT+CGDCONT?") {
    std::string list;
    for (const auto& [id, apn] : m_contexts)
      list += "+CGDCONT: " + std::to_string(id) + R"(,"IP",")" + apn +
              R"(","0.0.0.0",0,0)"
              "\r\n";
    return list.empty() ? "\r\nOK\r\n" : "\r\n" + list + "\r\nOK\r\n";
  }
  if (command == "AT+CGACT?") {
    std::string list;
    for (const auto& context : m_contexts) list += "+CGACT: " + std::to_string(context.first) + ",0\r\n";
    return list.empty() ? "\r\nOK\r\n" : "\r\n" + list + "\r\nOK\r\n";
  }
  // Passes `line`, not the upper-cased `command`, so the APN keeps its case.
  if (command.rfind("AT+CGDCONT=", 0) == 0) return DefineContext(line.substr(11));
  if (command.rfind("ATD", 0) == 0) {
    switch (m_dial) {
      case PeerDial::Connect:
        m_dataMode = true;
        return "\r\nCONNECT 150000000\r\n";
      case PeerDial::NoCarrier:
        return "\r\nNO CARRIER\r\n";
      case PeerDial::Silent:
        // An empty answer sends nothing and leaves the connection open, so the dial stays
        // unanswered.
        return {};
    }
  }
  for (const std::string_view prefix : kAccepted) {
    // Entries that take a value match as prefixes, the others only whole; as a prefix, "AT" would
    // accept every command.
    const bool takesValue = prefix.back() == '=' || prefix == "ATX" || prefix == "AT&C";
    if (command == prefix || (takesValue && command.rfind(prefix, 0) == 0)) return "\r\nOK\r\n";
  }
  return "\r\nERROR\r\n";
}

// Called with the lock held. `arguments` is `<id>,"<type>","<apn>"...` or `<id>` alone,
// which undefines the context.
std::string AtSocketPeer::DefineContext(const std::string& arguments) {
  const std::size_t comma = arguments.find(',');
  const std::string id = arguments.substr(0, comma);
  // At most two characters, all digits, so the std::stoi calls below cannot throw.
  if (id.empty() || id.size() > 2 ||
      !std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); }))
    return "\r\nERROR\r\n";
  if (comma == std::string::npos) {
    m_contexts.erase(std::stoi(id));
    return "\r\nOK\r\n";
  }
  // The APN is the second quoted field.
  std::size_t open = arguments.find('"', comma);
  // For `1,"IP","internet.example"` the first pass skips "IP" and the second stores
  // internet.example under id 1, replacing an earlier APN. With fewer than two quoted fields
  // nothing is stored and the answer is still OK.
  for (int field = 0; field < 2 && open != std::string::npos; ++field) {
    const std::size_t close = arguments.find('"', open + 1);
    if (close == std::string::npos) return "\r\nERROR\r\n";
    if (field == 1) m_contexts[std::stoi(id)] = arguments.substr(open + 1, close - open - 1);
    open = arguments.find('"', close + 1);
  }
  return "\r\nOK\r\n";
}

}  // namespace netconnect::test
