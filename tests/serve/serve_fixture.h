#pragma once
// A serve server inside the test process over a real plugin session on the simulated
// siblings, and the headers a request needs to be let in.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/serve/serve_server.h"
#include "host/session/default_scenario.h"
#include "host/session/host_session.h"
#include "platform/siblings/sim_world.h"
#include "tests/serve/http_client.h"
#include "tests/support/sim_platform.h"

namespace netconnect::test {

// Connect calls the simulated back-ends received since SimPlatform::ClearCalls.
inline std::size_t ConnectCalls() {
  std::size_t calls = 0;
  for (const char* backend : {"dialup", "wlan", "ndis"}) {
    for (const auto& call : SimPlatform::Calls(backend)) calls += call.rfind("Connect(", 0) == 0;
  }
  return calls;
}

class ServeUnderTest {
 public:
  explicit ServeUnderTest(netconnect::host::serve::ServeOptions options = {},
                          netconnect::sim::Scenario scenario = netconnect::host::DefaultScenario()) {
    netconnect::sim::World::Instance().Load(std::move(scenario));
    std::string error;
    netconnect::host::SessionOptions session;
    session.pluginPath = PluginPath();
    session.siblingDir = SiblingDir();
    m_session = netconnect::host::HostSession::Start(session, error);
    if (!m_session) throw std::runtime_error("cannot start the plugin session: " + error);
    m_options = std::move(options);
    m_server = std::make_unique<netconnect::host::serve::ServeServer>(*m_session, m_options);
    m_server->Start();
    m_port = m_server->Port();
  }
  ~ServeUnderTest() {
    m_server.reset();
    m_session.reset();
  }
  ServeUnderTest(const ServeUnderTest&) = delete;
  ServeUnderTest& operator=(const ServeUnderTest&) = delete;

  netconnect::host::serve::ServeServer& Server() { return *m_server; }
  // Ends serving, as a serve that exits; the session stays.
  void Stop() { m_server.reset(); }
  // A new serve on the session, on the port the last one had, with a token of its own.
  void StartAgain() {
    netconnect::host::serve::ServeOptions again = m_options;
    again.listen.port = m_port;
    m_server = std::make_unique<netconnect::host::serve::ServeServer>(*m_session, std::move(again));
    m_server->Start();
  }
  int Port() const { return m_server->Port(); }
  // How requests name it: the address it listens on (IPv6 in brackets) and the port.
  std::string Authority() const {
    const std::string& address = m_options.listen.address;
    return (address.find(':') == std::string::npos ? address : "[" + address + "]") + ":" + std::to_string(Port());
  }
  // Host, token and Origin as our own page sends them.
  Headers Allowed() const {
    return {
        {"Host", Authority()}, {"Authorization", "Bearer " + m_server->Token()}, {"Origin", "http://" + Authority()}};
  }
  // METHOD PATH with exactly `headers`, and `body` as application/json when there is one.
  std::optional<HttpAnswer> Send(const std::string& method, const std::string& path, Headers headers,
                                 const std::string& body = {}) const {
    if (!body.empty() && headers.find("Content-Type") == headers.end())
      headers.emplace("Content-Type", "application/json");
    std::string error;
    auto answer = Fetch(Port(), method, path, headers, body, error);
    if (!answer) ADD_FAILURE() << method << " " << path << ": " << error;
    return answer;
  }

 private:
  netconnect::host::serve::ServeOptions m_options;
  int m_port = 0;  // the first serve's, which StartAgain takes again
  std::unique_ptr<netconnect::host::HostSession> m_session;
  std::unique_ptr<netconnect::host::serve::ServeServer> m_server;
};

}  // namespace netconnect::test
