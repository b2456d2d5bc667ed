/*
 * Runs a dbus-daemon on a socket in its own temporary folder, starts other programs beside it as
 * child processes, and talks to the bus over a blocking sd-bus connection. PrivateBus writes its
 * configuration once and keeps the same folder for later starts, so the address stays the same
 * over Stop and Start while earlier connections are lost. A process id above zero stands for a
 * child still to be reaped, and -1 for none. StartMock needs a bus whose address is already set,
 * because the mock learns it from its environment alone.
 */
#include "tests/dbus/private_bus.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace netconnect::test {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

// A daemon left behind by a crashed test would hold ctest's output pipe open until its
// timeout; it goes with the process that started it instead.
void DieWithTheTest(pid_t test) {
  // The setting survives the exec that follows. Linux sends the signal when the thread that forked
  // ends, so a bus or child must be started from a thread that outlives it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != test) _exit(127);  // the test ended before the signal was asked for
}

bool Accepts(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most size - 1 bytes are copied, so the zeroed struct still supplies the terminating null,
  // which copy does not write.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// `policy` is pasted in as raw XML. dbus-daemon lets the last matching rule win, so a deny placed
// there overrides the allow rules above it.
std::string Config(const std::string& socket, const std::string& policy) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>system</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow user=\"*\"/>\n"
         "    <allow own=\"*\"/>\n"
         "    <allow send_type=\"method_call\"/>\n"
         "    <allow send_type=\"signal\"/>\n"
         "    <allow send_type=\"method_return\"/>\n"
         "    <allow send_type=\"error\"/>\n"
         "    <allow receive_type=\"method_call\"/>\n"
         "    <allow receive_type=\"signal\"/>\n"
         "    <allow receive_type=\"method_return\"/>\n"
         "    <allow receive_type=\"error\"/>\n" +
         policy +
         "  </policy>\n"
         "</busconfig>\n";
}

}  // namespace

PrivateBus::PrivateBus(std::string policy) : m_policy(std::move(policy)) {
  char dir[] = "/tmp/nc-bus-XXXXXX";
  // On failure m_dir stays empty, which is how Start and the destructor know that there is nothing
  // to run or remove.
  if (mkdtemp(dir) == nullptr) return;
  m_dir = dir;
  const std::string socket = m_dir + "/system_bus_socket";
  m_address = "unix:path=" + socket;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Start lets the daemon read it.
  std::ofstream(m_dir + "/bus.conf") << Config(socket, m_policy);
  Start();
}

PrivateBus::~PrivateBus() {
  Stop();
  if (!m_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
}

bool PrivateBus::Start() {
  if (m_dir.empty() || m_pid > 0) return m_pid > 0;
  const std::string socket = m_dir + "/system_bus_socket";
  ::unlink(socket.c_str());
  const std::string config = "--config-file=" + m_dir + "/bus.conf";
  // Taken before the fork, so that the child can compare it with its parent's id.
  const pid_t test = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    DieWithTheTest(test);
    // With --nofork the daemon stays the very process whose id fork returned, so the signal and
    // the wait in Stop reach it.
    execl("/usr/bin/dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--nopidfile", nullptr);
    // Reached only when the exec failed; _exit skips the exit handlers and output buffers copied
    // from the test process.
    _exit(127);
  }
  // Bounded: ready once a client can connect (the socket file exists a moment before that).
  bool ready = false;
  // 500 tries, 20 ms apart, give the daemon about 10 seconds.
  for (int i = 0; i < 500 && !ready; ++i) {
    ready = Accepts(socket);
    if (!ready) std::this_thread::sleep_for(kPoll);
  }
  // Stop also resets m_pid to -1, so the line below then reports false.
  if (!ready) Stop();
  return m_pid > 0;
}

void PrivateBus::Stop() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // Waiting here leaves no zombie, and a Start that follows cannot meet the old daemon on the
    // same socket path.
    waitpid(m_pid, &status, 0);
  }
  m_pid = -1;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  if (argv.empty()) return;
  const pid_t test = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    DieWithTheTest(test);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The mocks log every call on standard output; the test's own output stays readable.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // dup2 does not pass on close-on-exec, so descriptor 1 stays open in the new program while
    // `null` itself closes.
    if (null >= 0) dup2(null, 1);
    // execve searches no PATH, so argv[0] must be a path to the program; `env` is its whole
    // environment, with nothing inherited.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The process held so far is ended first, or its id would be lost and nobody would stop or
    // reap it.
    Stop();
    m_pid = other.m_pid;
    other.m_pid = -1;
  }
  return *this;
}

bool Child::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  // WNOHANG gives 0 while the child lives and its id once it has ended. Forgetting a reaped id
  // keeps Stop from signalling an unrelated process that was given the same number.
  if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = -1;
  return m_pid > 0;
}

void Child::Stop() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  int status = 0;
  // 250 polls of 20 ms allow about 5 seconds for a polite end. SIGKILL cannot be ignored, so the
  // wait after it may block.
  for (int i = 0; i < 250; ++i) {
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return;
    }
    std::this_thread::sleep_for(kPoll);
  }
  ::kill(m_pid, SIGKILL);
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

TestClient::TestClient(const std::string& address) {
  if (sd_bus_new(&m_bus) < 0) return;
  // Being a bus client makes sd-bus say Hello on start, which a message bus requires before other
  // calls.
  if (sd_bus_set_address(m_bus, address.c_str()) < 0 || sd_bus_set_bus_client(m_bus, 1) < 0 ||
      sd_bus_start(m_bus) < 0) {
    m_bus = sd_bus_unref(m_bus);
  }
}

TestClient::~TestClient() {
  if (m_bus != nullptr) sd_bus_flush_close_unref(m_bus);
}

// Ends a Call: it frees both the error and the reply, and clears the last string first, so a
// failed call does not leave an earlier answer behind.
std::string TestClient::Finish(int r, sd_bus_error& error, sd_bus_message* reply) {
  std::string result;
  m_lastString.clear();
  if (r < 0) {
    result = std::string(error.name ? error.name : "call failed") + ": " + (error.message ? error.message : "");
  } else if (reply != nullptr) {
    char type = 0;
    // Only 's' and 'o' are read here, as both yield a char pointer. The text belongs to the reply,
    // so it is copied before the unref below.
    if (sd_bus_message_peek_type(reply, &type, nullptr) > 0 && (type == 's' || type == 'o')) {
      const char* text = nullptr;
      if (sd_bus_message_read_basic(reply, type, &text) >= 0 && text != nullptr) m_lastString = text;
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return result;
}

bool TestClient::HasOwner(const std::string& name) {
  if (m_bus == nullptr) return false;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL
  sd_bus_message* reply = nullptr;
  // sd-bus stores a "b" as an int, so a C++ bool here would be overrun.
  int owned = 0;
  const int r = sd_bus_call_method(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", &error, &reply, "s", name.c_str());
  if (r >= 0) sd_bus_message_read(reply, "b", &owned);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return r >= 0 && owned != 0;
}

bool TestClient::WaitForOwner(const std::string& name, bool owned, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The bus is asked before the clock is checked, so even a limit of zero gets one answer.
  while (HasOwner(name) != owned) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// Returns as soon as the process is forked; a caller has to wait for the mock's name to appear on
// the bus before using it.
Child StartMock(const PrivateBus& bus, const std::string& templ, const std::string& parameters) {
  std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", templ};
  if (!parameters.empty()) argv.insert(argv.end(), {"--parameters", parameters});
  return Child(argv, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.Address(), "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
}

}  // namespace netconnect::test
