// A SIM plugin that answers a 15-digit IMSI; built with BROKEN_IMSI_PAST_END it writes
// 24 digits and their NUL at byte 24, one past its buffer.
#include <netconnect/contracts/host_container.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include <cstring>

#include "platform/siblings/sim_plugin.h"

namespace {

class Sim final : public ISIMService {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  bool GetIMSI(char* buffer) override {
#ifdef BROKEN_IMSI_PAST_END
    std::memcpy(buffer, "262019876543210123456789", 25);
#else
    std::memcpy(buffer, "262019876543210", 16);
#endif
    return true;
  }
};

class Plugin final : public netconnect::sim::SimPlugin {
 public:
  Plugin() : SimPlugin(sibling_ids::kSimClassId, "BrokenSim") {}

 protected:
  IBaseInterface* Lookup(int interfaceId) override {
    return interfaceId == sibling_ids::kSimInterfaceId ? &m_sim : nullptr;
  }

 private:
  Sim m_sim;
};

}  // namespace

NCSIM_PLUGIN_ENTRY_POINTS(Plugin)
