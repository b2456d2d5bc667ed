// Each operation of each interface sits in its fixed slot: hosts and siblings built
// separately call through these positions, so a reordering must fail here.
#include <gtest/gtest.h>
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/contracts/host_container.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/netconnect.h>

#include <vector>

#include "service/CNetConnectServiceImpl.h"
#include "tests/abi/abi_probe.h"

namespace {

using netconnect::test::SlotCase;
using netconnect::test::VtableSlot;
using NETCONNECT_DATA::_EN_CONNECT_TYPE;

// Pins virtual operations to literal slot numbers. VtableSlot decodes a member-function pointer,
// so the slot tests need no object, and ExpectSlots compares the decoded number with the expected
// one, naming the operation on failure. Slots count from 0 and include inherited operations, so a
// derived interface continues where its base stopped. An operation that stops being virtual
// decodes to -1 and fails as well. One further test builds a real service and checks that its base
// pointers lead back to it.
void ExpectSlots(const std::vector<SlotCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.operation;
}

TEST(VtableLayout, IBaseInterfaceAndIDestroyEvent) {
  ExpectSlots({
      {"IBaseInterface::Release", VtableSlot(&IBaseInterface::Release), 0},
      {"IBaseInterface::GetLastError", VtableSlot(&IBaseInterface::GetLastError), 1},
      {"IDestroyEvent::OnDestroy", VtableSlot(&IDestroyEvent::OnDestroy), 0},
  });
}

// The plugin class overrides QueryInterface and IsAllowRelease, and an override keeps the slot of
// the operation it replaces, hence 6 and 11 again. OnDestroy is slot 0 in IDestroyEvent's own
// table, but reached through the plugin class it sits at 12, directly after IsAllowRelease.
TEST(VtableLayout, IBasePluginAndThePluginObject) {
  // Slots 2 and 3 are the virtual destructor (complete and deleting).
  ExpectSlots({
      {"Release", VtableSlot(&IBasePlugin::Release), 0},
      {"GetLastError", VtableSlot(&IBasePlugin::GetLastError), 1},
      {"SetPluginContainer", VtableSlot(&IBasePlugin::SetPluginContainer), 4},
      {"Init", VtableSlot(&IBasePlugin::Init), 5},
      {"QueryInterface", VtableSlot(&IBasePlugin::QueryInterface), 6},
      {"GetPluginType", VtableSlot(&IBasePlugin::GetPluginType), 7},
      {"GetCLSID", VtableSlot(&IBasePlugin::GetCLSID), 8},
      {"GetVersion", VtableSlot(&IBasePlugin::GetVersion), 9},
      {"GetPluginName", VtableSlot(&IBasePlugin::GetPluginName), 10},
      {"IsAllowRelease", VtableSlot(&IBasePlugin::IsAllowRelease), 11},
      {"CNetConnectPlugin::QueryInterface", VtableSlot(&CNetConnectPlugin::QueryInterface), 6},
      {"CNetConnectPlugin::IsAllowRelease", VtableSlot(&CNetConnectPlugin::IsAllowRelease), 11},
      {"CNetConnectPlugin::OnDestroy", VtableSlot(&CNetConnectPlugin::OnDestroy), 12},
  });
}

// Both record interfaces continue after MoveNext, so their own getters start at 4. They order them
// differently from there: GetDeviceName is 5 in INetConnectStatus but 4 in INetConnectDeviceList,
// so a slot number means nothing without its interface.
TEST(VtableLayout, RecordSetInterfaces) {
  ExpectSlots({
      {"IRecordSet::MoveFirst", VtableSlot(&IRecordSet::MoveFirst), 2},
      {"IRecordSet::MoveNext", VtableSlot(&IRecordSet::MoveNext), 3},
      {"INetConnectStatus::GetProfileName", VtableSlot(&INetConnectStatus::GetProfileName), 4},
      {"INetConnectStatus::GetDeviceName", VtableSlot(&INetConnectStatus::GetDeviceName), 5},
      {"INetConnectStatus::GetConnectState", VtableSlot(&INetConnectStatus::GetConnectState), 6},
      {"INetConnectStatus::GetConnectType", VtableSlot(&INetConnectStatus::GetConnectType), 7},
      {"INetConnectStatus::GetSignalStrength", VtableSlot(&INetConnectStatus::GetSignalStrength), 8},
      {"INetConnectDeviceList::GetDeviceName", VtableSlot(&INetConnectDeviceList::GetDeviceName), 4},
      {"INetConnectDeviceList::GetDeviceType", VtableSlot(&INetConnectDeviceList::GetDeviceType), 5},
      {"INetConnectDeviceList::GetConnectState", VtableSlot(&INetConnectDeviceList::GetConnectState), 6},
      {"INetConnectDeviceList::GetConnectType", VtableSlot(&INetConnectDeviceList::GetConnectType), 7},
      {"INetConnectDeviceList::GetMac", VtableSlot(&INetConnectDeviceList::GetMac), 8},
  });
}

// The first operation of both sinks is at 0, which leaves no room for a base operation or a
// virtual destructor ahead of it. A virtual destructor declared first would push OnConnectState
// from 0 to 2.
TEST(VtableLayout, EventSinks) {
  ExpectSlots({
      {"INetConnectEvent::OnConnectState", VtableSlot(&INetConnectEvent::OnConnectState), 0},
      {"INetConnectEvent::OnConnectMessage", VtableSlot(&INetConnectEvent::OnConnectMessage), 1},
      {"IDeviceMgrEvent::OnDeviceMgrEvent", VtableSlot(&IDeviceMgrEvent::OnDeviceMgrEvent), 0},
  });
}

TEST(VtableLayout, INetConnectService) {
  using S = INetConnectService;
  // The register and unregister names are overloaded, and the address of an overloaded name has no
  // single type for VtableSlot to deduce. The casts select one overload by its parameter: the
  // listener pair holds 7 and 8, the callback pair 9 and 10. Swapping the pairs in the interface
  // would still compile for callers, yet separately built code would then pass a listener where a
  // callback is expected.
  ExpectSlots({
      {"Release", VtableSlot(&S::Release), 0},
      {"GetLastError", VtableSlot(&S::GetLastError), 1},
      {"Connect", VtableSlot(&S::Connect), 2},
      {"Disconnect", VtableSlot(&S::Disconnect), 3},
      {"CancelConnect", VtableSlot(&S::CancelConnect), 4},
      {"GetConnectStatus", VtableSlot(&S::GetConnectStatus), 5},
      {"GetDeviceList", VtableSlot(&S::GetDeviceList), 6},
      {"RegisterNetConnectEvent(listener)",
       VtableSlot(static_cast<bool (S::*)(INetConnectEvent*)>(&S::RegisterNetConnectEvent)), 7},
      {"UnRegisterNetConnectEvent(listener)",
       VtableSlot(static_cast<bool (S::*)(INetConnectEvent*)>(&S::UnRegisterNetConnectEvent)), 8},
      {"RegisterNetConnectEvent(callback)",
       VtableSlot(static_cast<bool (S::*)(NetConnectCallBackFun)>(&S::RegisterNetConnectEvent)), 9},
      {"UnRegisterNetConnectEvent(callback)",
       VtableSlot(static_cast<bool (S::*)(NetConnectCallBackFun)>(&S::UnRegisterNetConnectEvent)), 10},
      {"SaveHandle", VtableSlot(&S::SaveHandle), 11},
      {"CloseHandle", VtableSlot(&S::CloseHandle), 12},
      {"EnumInitHandle", VtableSlot(&S::EnumInitHandle), 13},
      {"EnumNextHandle", VtableSlot(&S::EnumNextHandle), 14},
      {"IsReady", VtableSlot(&S::IsReady), 15},
  });
}

// INetConnectService comes first among the bases with a table, so its sixteen slots open the table
// of the implementation. The sink operations override functions of other bases, which gives them
// additional slots at 18 to 20 in this table. A caller holding an INetConnectEvent pointer still
// uses slot 0 or 1 of that base's own table.
TEST(VtableLayout, ServiceImplementationAppendsItsOwnOperations) {
  using C = CNetConnectServiceImpl;
  // The sixteen service operations first, then the destructor (16, 17), then the sinks.
  ExpectSlots({
      {"Connect", VtableSlot(&C::Connect), 2},
      {"IsReady", VtableSlot(&C::IsReady), 15},
      {"OnConnectState", VtableSlot(&C::OnConnectState), 18},
      {"OnConnectMessage", VtableSlot(&C::OnConnectMessage), 19},
      {"OnDeviceMgrEvent", VtableSlot(&C::OnDeviceMgrEvent), 20},
  });
  static_assert(std::is_polymorphic_v<C>);
  static_assert(std::is_base_of_v<INetConnectService, C> && std::is_base_of_v<INetConnectEvent, C> &&
                std::is_base_of_v<IDeviceMgrEvent, C>);
}

// The three bases are separate subobjects, so the three pointers need not hold the same address,
// and comparing them as raw addresses would prove nothing. dynamic_cast reads the object's
// run-time type and moves each pointer back to the start of the whole object, which must be the
// service itself.
TEST(VtableLayout, ServiceInterfacesReachTheSameObject) {
  CNetConnectServiceImpl service;
  INetConnectService* asService = &service;
  INetConnectEvent* asSink = &service;
  IDeviceMgrEvent* asDeviceSink = &service;
  EXPECT_EQ(dynamic_cast<CNetConnectServiceImpl*>(asService), &service);
  EXPECT_EQ(dynamic_cast<CNetConnectServiceImpl*>(asSink), &service);
  EXPECT_EQ(dynamic_cast<CNetConnectServiceImpl*>(asDeviceSink), &service);
}

// The ordinals in the labels count from 1 and the slots from 0, so the 11th operation is slot 10.
// A position depends on how many virtual operations are declared before it, so adding or removing
// one earlier in an interface shifts it. INetConnectBase agrees with INetConnectService up to slot
// 8 and then parts from it: slot 9 is IsReady here, but the callback registration there, where
// IsReady is 15.
TEST(VtableLayout, OutsideContracts) {
  ExpectSlots({
      {"IPluginContainer::QueryPluginInterface (11th)", VtableSlot(&IPluginContainer::QueryPluginInterface), 10},
      {"INetConnectBase::Connect", VtableSlot(&INetConnectBase::Connect), 2},
      {"INetConnectBase::Disconnect", VtableSlot(&INetConnectBase::Disconnect), 3},
      {"INetConnectBase::CancelConnect", VtableSlot(&INetConnectBase::CancelConnect), 4},
      {"INetConnectBase::GetConnectStatus", VtableSlot(&INetConnectBase::GetConnectStatus), 5},
      {"INetConnectBase::GetDeviceList", VtableSlot(&INetConnectBase::GetDeviceList), 6},
      {"INetConnectBase::RegisterNetConnectEvent", VtableSlot(&INetConnectBase::RegisterNetConnectEvent), 7},
      {"INetConnectBase::UnRegisterNetConnectEvent", VtableSlot(&INetConnectBase::UnRegisterNetConnectEvent), 8},
      {"INetConnectBase::IsReady", VtableSlot(&INetConnectBase::IsReady), 9},
      {"IMultiDeviceMgrNotify::RegisterDeviceMgrEvent (15th)",
       VtableSlot(&IMultiDeviceMgrNotify::RegisterDeviceMgrEvent), 14},
      {"IMultiDeviceMgrNotify::UnRegisterDeviceMgrEvent (16th)",
       VtableSlot(&IMultiDeviceMgrNotify::UnRegisterDeviceMgrEvent), 15},
      {"ISIMService::GetIMSI (52nd)", VtableSlot(&ISIMService::GetIMSI), 51},
      {"INetworkInfo::GetRegisteredNetwork (15th)", VtableSlot(&INetworkInfo::GetRegisteredNetwork), 14},
  });
}

}  // namespace
