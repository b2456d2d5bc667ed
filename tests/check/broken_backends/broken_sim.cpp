// A SIM plugin that answers a 15-digit IMSI; built with BROKEN_IMSI_PAST_END it writes
// 24 digits and their NUL at byte 24, one past its buffer.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include <cstring>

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

class Plugin final : public netconnect::backend::OneInterfacePlugin<Sim> {
 public:
  Plugin() : OneInterfacePlugin(sibling_ids::kSimClassId, "BrokenSim", sibling_ids::kSimInterfaceId) {}
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(Plugin)
