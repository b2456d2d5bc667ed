// A tiny sibling plugin library, built several ways to show netconnect-host each
// way a foreign library can be wrong (FAKE_* below) and, built plainly, a WLAN
// back-end of someone else's whose answers differ from the simulated one's. With
// FAKE_DESCRIPTOR 1 it describes itself in a table; with 2 the table is malformed.
// FAKE_SILENT: its GetConnectStatus answers no set.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>
#include <netconnect/utf16_string.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/wlan_descriptor.h"

#ifndef FAKE_CLASS_ID
#define FAKE_CLASS_ID "7545FB07-0E7A-4F27-A449-872DB09C106D"  // the Wi-Fi manager's
#endif

namespace {

// One record, so a listing shows whose set it is.
class FakeStatus final : public INetConnectStatus {
 public:
  void Release() override { delete this; }
  int GetLastError() override { return 0; }
  bool MoveFirst() override {
    m_pos = 0;
    return true;
  }
  bool MoveNext() override { return ++m_pos < 1; }
  const unsigned short* GetProfileName() override { return m_profile.c_str(); }
  const unsigned short* GetDeviceName() override { return m_device.c_str(); }
  int GetConnectState() override { return 2; }
  int GetConnectType() override { return 1; }
  int GetSignalStrength() override { return 33; }

 private:
  int m_pos = 0;
  netconnect::Utf16String m_profile = netconnect::FromUtf8("Fake WLAN");
  netconnect::Utf16String m_device = netconnect::FromUtf8("fake0");
};

// What GetLastError answers after the refused Connect; only the table names it.
constexpr int kRadioOff = 7;

// Connect answers false, unlike the simulated Wi-Fi manager: the routing is visible.
class FakeBackend final : public INetConnectBase {
 public:
  void Release() override {}
  int GetLastError() override { return kRadioOff; }
  bool Connect(void*, NETCONNECT_DATA::_EN_CONNECT_TYPE) override { return false; }
  bool Disconnect(const unsigned short*) override { return true; }
  void CancelConnect() override {}
#ifdef FAKE_SILENT
  INetConnectStatus* GetConnectStatus() override { return nullptr; }
#else
  INetConnectStatus* GetConnectStatus() override { return new FakeStatus(); }
#endif
  INetConnectDeviceList* GetDeviceList() override { return nullptr; }
  void RegisterNetConnectEvent(INetConnectEvent*) override {}
  void UnRegisterNetConnectEvent(INetConnectEvent*) override {}
  bool IsReady() override { return true; }
};

class FakePlugin final : public netconnect::backend::OneInterfacePlugin<FakeBackend> {
 public:
  FakePlugin() : OneInterfacePlugin(FAKE_CLASS_ID, "FakeSibling", sibling_ids::kWiFiManInterfaceId) {}
#ifdef FAKE_INIT_THROWS
  bool Init() override { throw std::runtime_error("fake sibling refuses to start"); }
#endif
};

}  // namespace

// Entry points that break the loading rules are written out; the rest are the frame's.
#if defined(FAKE_NO_ENTRY_POINTS)
NETCONNECT_ENTRY int FakeSiblingVersion() { return 1; }
#elif defined(FAKE_NULL_PLUGIN)
NETCONNECT_ENTRY IBasePlugin* CreatePlugin() { return nullptr; }
NETCONNECT_ENTRY void ReleasePlugin() {}
#elif defined(FAKE_NO_RELEASE)
NETCONNECT_ENTRY IBasePlugin* CreatePlugin() {
  static FakePlugin plugin;
  return &plugin;
}
#else
NETCONNECT_BACKEND_ENTRY_POINTS(FakePlugin)
#endif

#ifdef FAKE_DESCRIPTOR
namespace {
#if FAKE_DESCRIPTOR == 1
constexpr NetConnectStateName kStates[] = {{2, "associated"}};
#else
constexpr NetConnectStateName kStates[] = {{2, "associated"}, {2, "joined"}};
#endif
constexpr NetConnectErrorText kErrors[] = {{kRadioOff, "the fake radio is off"}};
}  // namespace
NC_TEST_WLAN_DESCRIPTOR("real", kStates, sizeof kStates / sizeof kStates[0], kErrors, 1)
#endif
