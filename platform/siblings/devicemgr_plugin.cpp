// The simulated multi-device manager: journals its listener registrations.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>

#include <stdexcept>

#include "platform/siblings/fault_operations.h"
#include "platform/siblings/sim_descriptor.h"
#include "platform/siblings/sim_world.h"

namespace {

class DeviceManager final : public IMultiDeviceMgrNotify {
 public:
  // Empty because the object is a member of DeviceManagerPlugin and ends with it; deleting it here
  // would destroy part of a living plugin.
  void Release() override {}
  int GetLastError() override { return 0; }
  // The listener is only journalled, not stored, so no event reaches it through this object, and
  // unregistering one that was never registered is accepted.
  void RegisterDeviceMgrEvent(IDeviceMgrEvent* listener) override {
    Enter(netconnect::sim::fault_ops::kRegisterDeviceMgrEvent, listener);
  }
  void UnRegisterDeviceMgrEvent(IDeviceMgrEvent* listener) override {
    Enter(netconnect::sim::fault_ops::kUnRegisterDeviceMgrEvent, listener);
  }

 private:
  static void Enter(const char* op, IDeviceMgrEvent* listener) {
    // The fault is copied out because the temporary returned by Snapshot() lasts only until the
    // end of this statement.
    const auto fault = netconnect::sim::FaultOf(netconnect::sim::World::Instance().Snapshot()->deviceMgr.faults, op);
    // Recorded before the throw, so a failing call is in the journal too. Only Throw changes the
    // outcome; Fail and Garbage leave the result text empty and return normally.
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

using netconnect::backend::OfferedInterface;

class DeviceManagerPlugin final : public netconnect::backend::PluginFrame {
 public:
  DeviceManagerPlugin() : PluginFrame(sibling_ids::kDeviceMgrClassId, "SimMultiDeviceMgrPlugin") {}

 private:
  std::span<const OfferedInterface> Interfaces() const override { return m_interfaces; }
  bool Serves() const override { return netconnect::sim::World::Instance().Snapshot()->deviceMgr.present; }

  // Both objects are declared before the table, since members are initialised in declaration order
  // and the table takes their addresses. The span from Interfaces() views that table, so it is
  // valid only while the plugin lives.
  DeviceManager m_notify;
  DeviceManagerExtra m_extra;
  const OfferedInterface m_interfaces[2] = {
      {sibling_ids::kDeviceMgrNotifyInterfaceId, static_cast<IMultiDeviceMgrNotify*>(&m_notify)},
      {sibling_ids::kDeviceMgrInterfaceId, &m_extra},
  };
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(DeviceManagerPlugin)
NCSIM_DESCRIPTOR("devicemgr", netconnect::sim::StateNames::None)
