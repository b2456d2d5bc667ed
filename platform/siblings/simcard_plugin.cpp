// The simulated SIM plugin: answers GetIMSI from the scenario.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/siblings/fault_operations.h"
#include "platform/siblings/sim_descriptor.h"
#include "platform/siblings/sim_world.h"

namespace {

// Reads the scenario anew on each call, so a Load between two calls changes the next answer. Every
// path through GetIMSI records exactly one call before it returns or throws.
class SimCard final : public ISIMService {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  bool GetIMSI(char* buffer) override {
    // Taken by value: the temporary snapshot pointer ends with this statement, and a reference
    // into the scenario could dangle after a Load.
    const auto sim = netconnect::sim::World::Instance().Snapshot()->sim;
    const auto fault = netconnect::sim::FaultOf(sim.faults, netconnect::sim::fault_ops::kGetIMSI);
    // args: whether the 24 bytes arrived zeroed; result: what was written, for the host's explanations.
    const std::string args =
        buffer == nullptr ? "buffer=null" : "zeroed=" + std::string(IsZero(buffer, 24) ? "1" : "0");
    auto record = [&](std::string result) {
      netconnect::sim::World::Instance().Record({"sim", netconnect::sim::fault_ops::kGetIMSI, args, std::move(result)});
    };
    // Tested before the null check, so this fault throws even when no buffer was passed.
    if (fault == netconnect::sim::Fault::Throw) {
      record("throw");
      throw std::runtime_error("simulated failure in sim GetIMSI");
    }
    // The buffer is left untouched here, so the caller still finds in it whatever it put there.
    if (fault == netconnect::sim::Fault::Fail || buffer == nullptr) {
      record("false");
      return false;
    }
    if (fault == netconnect::sim::Fault::Garbage) {
      // All 24 bytes written, no terminator: the caller must not read past its buffer.
      std::memset(buffer, '9', 24);
      record("imsi=" + std::string(24, '9'));
      return true;
    }
    // Leaves room for the terminator in 24 bytes: 15 characters put it at index 15, while 30 are
    // cut to 23 and put it at index 23. Bytes after it keep their old content.
    const std::size_t n = std::min<std::size_t>(sim.imsi.size(), 23);
    std::copy_n(sim.imsi.data(), n, buffer);
    buffer[n] = '\0';
    record("imsi=" + sim.imsi.substr(0, n));
    return true;
  }

 private:
  static bool IsZero(const char* bytes, std::size_t size) {
    return std::all_of(bytes, bytes + size, [](char c) { return c == '\0'; });
  }
};

class SimCardPlugin final : public netconnect::backend::OneInterfacePlugin<SimCard, ISIMService> {
 public:
  SimCardPlugin() : OneInterfacePlugin(sibling_ids::kSimClassId, "SimCardPlugin", sibling_ids::kSimInterfaceId) {}

 private:
  // Asks the scenario in force each time, so the answer follows a later Load.
  bool Serves() const override { return netconnect::sim::World::Instance().Snapshot()->sim.present; }
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(SimCardPlugin)
NCSIM_DESCRIPTOR("sim", netconnect::sim::StateNames::None)
