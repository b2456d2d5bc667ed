/*
 * Inserts names into the plugin's static feature set and removes them on destruction.
 */
#include "host/cli/feature_switches.h"

#include <netconnect/logic/CNetConnectLogic.h>

namespace netconnect::host {

FeatureSwitches::FeatureSwitches(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    // insert() reports false for a name already present or repeated, so the destructor never
    // erases it.
    if (CNetConnectLogic::m_setFuncEnable.insert(name).second) m_inserted.push_back(name);
  }
}

FeatureSwitches::~FeatureSwitches() {
  for (const auto& name : m_inserted) CNetConnectLogic::m_setFuncEnable.erase(name);
}

}  // namespace netconnect::host
