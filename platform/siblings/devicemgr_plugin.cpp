// The simulated multi-device manager: journals its listener registrations.
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>

#include <stdexcept>

#include "platform/siblings/fault_operations.h"
#include "platform/siblings/sim_descriptor.h"
#include "platform/siblings/sim_plugin.h"
#include "platform/siblings/sim_world.h"

namespace {

class DeviceManager final : public IMultiDeviceMgrNotify {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  void RegisterDeviceMgrEvent(IDeviceMgrEvent* listener) override {
    Enter(netconnect::sim::fault_ops::kRegisterDeviceMgrEvent, listener);
  }
  void UnRegisterDeviceMgrEvent(IDeviceMgrEvent* listener) override {
    Enter(netconnect::sim::fault_ops::kUnRegisterDeviceMgrEvent, listener);
  }

 private:
  static void Enter(const char* op, IDeviceMgrEvent* listener) {
    const auto fault = netconnect::sim::FaultOf(netconnect::sim::World::Instance().Snapshot()->deviceMgr.faults, op);
    netconnect::sim::World::Instance().Record(
        {"devicemgr", op, listener ? "listener" : "null", fault == netconnect::sim::Fault::Throw ? "throw" : ""});
    if (fault == netconnect::sim::Fault::Throw) throw std::runtime_error("simulated failure in devicemgr");
  }
};

// Interface 2: looked up by the library, never called.
class DeviceManagerExtra final : public IBaseInterface {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
};

class DeviceManagerPlugin final : public netconnect::sim::SimPlugin {
 public:
  DeviceManagerPlugin() : SimPlugin(sibling_ids::kDeviceMgrClassId, "SimMultiDeviceMgrPlugin") {}

 protected:
  IBaseInterface* Lookup(int interfaceId) override {
    if (!netconnect::sim::World::Instance().Snapshot()->deviceMgr.present) return nullptr;
    if (interfaceId == sibling_ids::kDeviceMgrNotifyInterfaceId) return static_cast<IMultiDeviceMgrNotify*>(&m_notify);
    if (interfaceId == sibling_ids::kDeviceMgrInterfaceId) return &m_extra;
    return nullptr;
  }

 private:
  DeviceManager m_notify;
  DeviceManagerExtra m_extra;
};

}  // namespace

NCSIM_PLUGIN_ENTRY_POINTS(DeviceManagerPlugin)
NCSIM_DESCRIPTOR("devicemgr", false)
