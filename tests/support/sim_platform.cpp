/*
 * Loads a scenario into the shared World and the sibling libraries into a set the object owns.
 * Install then points the plugin's static pointer at that set's container.
 */
#include "tests/support/sim_platform.h"

#include <netconnect/CNetConnectPlugin.h>

#include <stdexcept>

namespace netconnect::test {

std::string PluginPath() { return NC_TEST_PLUGIN_PATH; }
std::string SiblingDir() { return NC_TEST_SIBLING_DIR; }

SimPlatform::SimPlatform(netconnect::sim::Scenario scenario) {
  netconnect::sim::World::Instance().Load(std::move(scenario));
  std::string error;
  m_siblings = netconnect::host::SiblingSet::Load(SiblingDir(), {}, error);
  if (!m_siblings) throw std::runtime_error("cannot load the simulated siblings: " + error);
}

// Clears the static pointer before m_siblings is destroyed, so it cannot dangle.
SimPlatform::~SimPlatform() { Uninstall(); }

void SimPlatform::Install() { CNetConnectPlugin::m_pIPluginContainer = &m_siblings->Container(); }

void SimPlatform::Uninstall() { CNetConnectPlugin::m_pIPluginContainer = nullptr; }

}  // namespace netconnect::test
