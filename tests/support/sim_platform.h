#pragma once
// The simulated platform for a test: the sibling libraries loaded with dlopen, a
// container holding them, and a scenario built in code. Installing it makes the
// container the one the library's lookups start from.

#include <memory>
#include <string>
#include <vector>

#include "host/session/sibling_set.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::test {

class SimPlatform {
 public:
  explicit SimPlatform(netconnect::sim::Scenario scenario = {});
  ~SimPlatform();

  // Makes our container the plugin's process-wide one (CNetConnectPlugin::m_pIPluginContainer).
  void Install();
  // Clears the process-wide container pointer, as when the host never handed one over.
  static void Uninstall();

  netconnect::platform::PluginContainer& Container() { return m_siblings->Container(); }
  void Load(netconnect::sim::Scenario scenario) { netconnect::sim::World::Instance().Load(std::move(scenario)); }
  // "op(args)" texts of the calls one sibling received, in order.
  static std::vector<std::string> Calls(const std::string& sibling) {
    return netconnect::sim::World::Instance().CallsOf(sibling);
  }
  static void ClearCalls() { netconnect::sim::World::Instance().ClearJournal(); }

 private:
  std::unique_ptr<netconnect::host::SiblingSet> m_siblings;
};

// Where the build put the plugin and the simulated siblings.
std::string PluginPath();
std::string SiblingDir();

}  // namespace netconnect::test
