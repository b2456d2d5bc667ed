#pragma once
// A serve server inside the test process over a real plugin session on the simulated
// siblings, and the headers a request needs to be let in.

#include <httplib.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/default_scenario.h"
#include "host/host_session.h"
#include "host/serve/serve_server.h"
#include "platform/siblings/sim_world.h"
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
    m_listen = options.listen;
    m_server = std::make_unique<netconnect::host::serve::ServeServer>(*m_session, std::move(options));
    m_server->Start();
  }
  ~ServeUnderTest() {
    m_server.reset();
    m_session.reset();
  }
  ServeUnderTest(const ServeUnderTest&) = delete;
  ServeUnderTest& operator=(const ServeUnderTest&) = delete;

  netconnect::host::serve::ServeServer& Server() { return *m_server; }
  int Port() const { return m_server->Port(); }
  // How requests name it: the address it listens on (IPv6 in brackets) and the port.
  std::string Authority() const {
    const std::string& address = m_listen.address;
    return (address.find(':') == std::string::npos ? address : "[" + address + "]") + ":" + std::to_string(Port());
  }
  // Host, token and Origin as our own page sends them.
  httplib::Headers Allowed() const {
    return {
        {"Host", Authority()}, {"Authorization", "Bearer " + m_server->Token()}, {"Origin", "http://" + Authority()}};
  }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", Port());
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    client.set_write_timeout(5, 0);
    return client;
  }

 private:
  netconnect::host::serve::ListenAddress m_listen;
  std::unique_ptr<netconnect::host::HostSession> m_session;
  std::unique_ptr<netconnect::host::serve::ServeServer> m_server;
};

}  // namespace netconnect::test
