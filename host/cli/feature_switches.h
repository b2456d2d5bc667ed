#pragma once
// The global option --feature NAME: enables NAME in the plugin's feature set
// (CNetConnectLogic::m_setFuncEnable) for as long as the guard lives, so a tour
// step's features do not leak into the next step. Names that were in the set
// before stay in it.

#include <string>
#include <vector>

namespace netconnect::host {

class FeatureSwitches {
 public:
  explicit FeatureSwitches(const std::vector<std::string>& names);
  ~FeatureSwitches();
  FeatureSwitches(const FeatureSwitches&) = delete;
  FeatureSwitches& operator=(const FeatureSwitches&) = delete;

 private:
  std::vector<std::string> m_inserted;
};

}  // namespace netconnect::host
