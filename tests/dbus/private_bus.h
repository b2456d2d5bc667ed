#pragma once
// A system-like message bus of the test's own (dbus-daemon with a permissive policy
// on a socket in a temporary folder), daemons mocked on it with python3-dbusmock, and
// a blocking client for the test's own calls (filling the mock, asking the bus).

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <string>
#include <vector>

namespace netconnect::test {

class PrivateBus {
 public:
  // `policy` is added to the default policy after the permissive rules, so it may deny.
  explicit PrivateBus(std::string policy = {});
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Running() const { return m_pid > 0; }
  const std::string& Address() const { return m_address; }
  // Ends the bus daemon (every client loses its connection) and starts it again on the
  // same address.
  void Stop();
  bool Start();

 private:
  std::string m_dir, m_address, m_policy;
  pid_t m_pid = -1;
};

// A child process; stopped (SIGTERM, then SIGKILL) when destroyed.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~Child() { Stop(); }
  Child(Child&& other) noexcept : m_pid(other.m_pid) { other.m_pid = -1; }
  Child& operator=(Child&& other) noexcept;
  void Stop();
  pid_t Pid() const { return m_pid; }
  // False once the process has ended (it is then reaped).
  bool Running();

 private:
  pid_t m_pid = -1;
};

// A blocking client of the private bus, for the test's side only.
class TestClient {
 public:
  explicit TestClient(const std::string& address);
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;
  sd_bus* Bus() const { return m_bus; }
  bool HasOwner(const std::string& name);
  // Waits (bounded) until `name` is owned, or no longer owned.
  bool WaitForOwner(const std::string& name, bool owned, std::chrono::milliseconds limit = std::chrono::seconds(30));

  // Calls a method; empty on success, else the error's name and message. `args` appends.
  template <typename... Args>
  std::string Call(const char* service, const char* path, const char* interface, const char* member,
                   const char* signature, Args... args) {
    sd_bus_error error{};  // SD_BUS_ERROR_NULL
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(m_bus, service, path, interface, member, &error, &reply, signature, args...);
    return Finish(r, error, reply);
  }
  // The first string of the last reply of Call (what the mock's Add methods answer).
  const std::string& LastString() const { return m_lastString; }

 private:
  std::string Finish(int r, sd_bus_error& error, sd_bus_message* reply);
  sd_bus* m_bus = nullptr;
  std::string m_lastString;
};

// python3-dbusmock serving `templ` (a stock name or a template file) on `bus`, with the
// template's parameters as a JSON object (none when empty).
Child StartMock(const PrivateBus& bus, const std::string& templ, const std::string& parameters = {});

}  // namespace netconnect::test
