// The merged sets' tables of operations: the interface's nine operations first, then
// the virtual destructor (two slots), then the status set's GetMac. Hosts built
// separately reach GetMac through that slot.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "recordset/CNetConnectDeviceListImpl.h"
#include "recordset/CNetConnectStatusImpl.h"
#include "tests/abi/abi_probe.h"

namespace {

using netconnect::test::SlotCase;
using netconnect::test::VtableSlot;

// Uses EXPECT and not ASSERT, so one run names every operation that has moved and not only the
// first.
void ExpectSlots(const std::vector<SlotCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.operation;
}

// The nine interface operations take slots 0 to 8 and the destructor 9 and 10, which puts GetMac
// at 11. A new virtual operation declared ahead of it would move it. AddNetConnectStatus is
// expected to have no slot, shown as -1.
TEST(RecordSetLayout, StatusSet) {
  using C = CNetConnectStatusImpl;
  ExpectSlots({
      {"Release", VtableSlot(&C::Release), 0},
      {"GetLastError", VtableSlot(&C::GetLastError), 1},
      {"MoveFirst", VtableSlot(&C::MoveFirst), 2},
      {"MoveNext", VtableSlot(&C::MoveNext), 3},
      {"GetProfileName", VtableSlot(&C::GetProfileName), 4},
      {"GetDeviceName", VtableSlot(&C::GetDeviceName), 5},
      {"GetConnectState", VtableSlot(&C::GetConnectState), 6},
      {"GetConnectType", VtableSlot(&C::GetConnectType), 7},
      {"GetSignalStrength", VtableSlot(&C::GetSignalStrength), 8},
      {"GetMac", VtableSlot(&C::GetMac), 11},
      {"AddNetConnectStatus", VtableSlot(&C::AddNetConnectStatus), -1},
  });
}

// Here GetMac belongs to the interface, so it comes before the destructor, at slot 8 and not 11.
// Slots 0 to 3 hold the same operations as in the status set.
TEST(RecordSetLayout, DeviceList) {
  using C = CNetConnectDeviceListImpl;
  ExpectSlots({
      {"Release", VtableSlot(&C::Release), 0},
      {"GetLastError", VtableSlot(&C::GetLastError), 1},
      {"MoveFirst", VtableSlot(&C::MoveFirst), 2},
      {"MoveNext", VtableSlot(&C::MoveNext), 3},
      {"GetDeviceName", VtableSlot(&C::GetDeviceName), 4},
      {"GetDeviceType", VtableSlot(&C::GetDeviceType), 5},
      {"GetConnectState", VtableSlot(&C::GetConnectState), 6},
      {"GetConnectType", VtableSlot(&C::GetConnectType), 7},
      {"GetMac", VtableSlot(&C::GetMac), 8},
      {"AddNetConnectDeviceList", VtableSlot(&C::AddNetConnectDeviceList), -1},
  });
}

// One public base each, at the start of the object, and a virtual destructor.
static_assert(std::is_base_of_v<INetConnectStatus, CNetConnectStatusImpl>);
static_assert(std::is_base_of_v<INetConnectDeviceList, CNetConnectDeviceListImpl>);
// Deleting a derived object, such as a test's probe, through a pointer to the merged set is
// defined only with a virtual destructor.
static_assert(std::has_virtual_destructor_v<CNetConnectStatusImpl>);
static_assert(std::has_virtual_destructor_v<CNetConnectDeviceListImpl>);
static_assert(!std::is_copy_constructible_v<CNetConnectStatusImpl>, "a copy would release the back-end sets twice");

// While this holds, the object's address and its interface pointer are the same value, so passing
// one through an untyped pointer needs no adjustment.
TEST(RecordSetLayout, TheInterfaceSitsAtTheStartOfTheObject) {
  CNetConnectStatusImpl status;
  CNetConnectDeviceListImpl devices;
  // Both sides go through void* so that raw addresses are compared. Comparing the typed pointers
  // would first convert one to the other's type, which hides any offset.
  EXPECT_EQ(static_cast<void*>(static_cast<INetConnectStatus*>(&status)), static_cast<void*>(&status));
  EXPECT_EQ(static_cast<void*>(static_cast<INetConnectDeviceList*>(&devices)), static_cast<void*>(&devices));
}

}  // namespace
