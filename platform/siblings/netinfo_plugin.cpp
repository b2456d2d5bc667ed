// The simulated network-information plugin: answers the registered network's code.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/siblings/fault_operations.h"
#include "platform/siblings/sim_descriptor.h"
#include "platform/siblings/sim_world.h"

namespace {

class NetworkInfo final : public INetworkInfo {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  // Neither int pointer is written: the first is only journalled, the second ignored. In the
  // journal a null first reads as -999, and a null record as flag=0 zeroed=0.
  bool GetRegisteredNetwork(int* first, NETWORK_INFO_RECORD* record, int* /*second*/) override {
    // A copy of the whole netinfo part, so the fault and the code used below come from the same
    // snapshot even if the world changes during the call.
    const auto info = netconnect::sim::World::Instance().Snapshot()->netinfo;
    const auto fault = netconnect::sim::FaultOf(info.faults, netconnect::sim::fault_ops::kGetRegisteredNetwork);
    // args: how the caller prepared the record (zeroed: every byte before the flag is 0);
    // result: the code written, for the host's explanations.
    const std::string args = "first=" + std::to_string(first ? *first : -999) +
                             " flag=" + std::to_string(record ? record->byFlag : 0) +
                             " zeroed=" + (record != nullptr && IsZeroBeforeFlag(*record) ? "1" : "0");
    // Each way out calls this once, just before it returns or throws. The args text was built
    // earlier, so it shows the record as the caller left it, not as filled in below.
    auto journal = [&](std::string result) {
      netconnect::sim::World::Instance().Record(
          {"netinfo", netconnect::sim::fault_ops::kGetRegisteredNetwork, args, std::move(result)});
    };
    if (fault == netconnect::sim::Fault::Throw) {
      journal("throw");
      throw std::runtime_error("simulated failure in netinfo");
    }
    // The null test stands ahead of the Garbage branch because both that branch and the normal
    // path write into the record; Garbage with a null record therefore answers false.
    if (fault == netconnect::sim::Fault::Fail || record == nullptr) {
      journal("false");
      return false;
    }
    if (fault == netconnect::sim::Fault::Garbage) {
      // The whole code field filled, no terminator inside it.
      std::memset(record->szNetworkCode, '7', sizeof(record->szNetworkCode));
      // Built from the field's size rather than read back from the field, which has no terminator
      // to stop at.
      journal("code=" + std::string(sizeof(record->szNetworkCode), '7'));
      return true;
    }
    // One byte is kept for the terminator. With an 8-byte field, a 5-character code is copied
    // whole and a 10-character one is cut to 7. An empty code gives n = 0: only the terminator is
    // written and the call still answers true.
    const std::size_t n = std::min(info.networkCode.size(), sizeof(record->szNetworkCode) - 1);
    std::copy_n(info.networkCode.data(), n, record->szNetworkCode);
    record->szNetworkCode[n] = '\0';
    journal("code=" + info.networkCode.substr(0, n));
    return true;
  }

 private:
  // Checks raw bytes, so any padding ahead of the flag counts as well. The flag itself is left
  // out, and a caller may set it without losing zeroed=1.
  static bool IsZeroBeforeFlag(const NETWORK_INFO_RECORD& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::all_of(bytes, bytes + offsetof(NETWORK_INFO_RECORD, byFlag), [](unsigned char b) { return b == 0; });
  }
};

class NetworkInfoPlugin final : public netconnect::backend::OneInterfacePlugin<NetworkInfo, INetworkInfo> {
 public:
  NetworkInfoPlugin()
      : OneInterfacePlugin(sibling_ids::kNetworkInfoClassId, "SimNetworkInfoPlugin",
                           sibling_ids::kNetworkInfoInterfaceId) {}

 private:
  bool Serves() const override { return netconnect::sim::World::Instance().Snapshot()->netinfo.present; }
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(NetworkInfoPlugin)
NCSIM_DESCRIPTOR("netinfo", netconnect::sim::StateNames::None)
