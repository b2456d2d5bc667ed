#include "tests/support/sim_platform.h"

#include <stdexcept>

#include "plugin/CNetConnectPlugin.h"

namespace nctest {

std::string PluginPath() { return NC_TEST_PLUGIN_PATH; }
std::string SiblingDir() { return NC_TEST_SIBLING_DIR; }

SimPlatform::SimPlatform(ncsim::Scenario scenario) {
  ncsim::World::Instance().Load(std::move(scenario));
  std::string error;
  m_siblings = nchost::SiblingSet::Load(SiblingDir(), {}, error);
  if (!m_siblings) throw std::runtime_error("cannot load the simulated siblings: " + error);
}

SimPlatform::~SimPlatform() { Uninstall(); }

void SimPlatform::Install() { CNetConnectPlugin::m_pIPluginContainer = &m_siblings->Container(); }

void SimPlatform::Uninstall() { CNetConnectPlugin::m_pIPluginContainer = nullptr; }

}  // namespace nctest
