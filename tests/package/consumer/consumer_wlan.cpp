// A WLAN back-end of someone else's: it answers the Wi-Fi manager's class id and hands
// out INetConnectBase for interface id 1, with answers of its own (Connect refuses,
// one status record named "Consumer WLAN"), so a test can see the service route to it.
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/netconnect.h>

namespace {

class Status final : public INetConnectStatus {
 public:
  void Release() override { delete this; }
  int GetLastError() override { return 0; }
  bool MoveFirst() override {
    m_row = 0;
    return true;
  }
  bool MoveNext() override { return ++m_row < 1; }
  const unsigned short* GetProfileName() override { return m_profile.c_str(); }
  const unsigned short* GetDeviceName() override { return m_device.c_str(); }
  int GetConnectState() override { return 2; }
  int GetConnectType() override { return NETCONNECT_DATA::CONNECT_TYPE_WLAN; }
  int GetSignalStrength() override { return 99; }

 private:
  int m_row = 0;
  netconnect::Utf16String m_profile = netconnect::FromUtf8("Consumer WLAN");
  netconnect::Utf16String m_device = netconnect::FromUtf8("consumer0");
};

class Backend final : public INetConnectBase {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  bool Connect(void*, NETCONNECT_DATA::_EN_CONNECT_TYPE) override { return false; }
  bool Disconnect(const unsigned short*) override { return true; }
  void CancelConnect() override {}
  INetConnectStatus* GetConnectStatus() override { return new Status(); }
  INetConnectDeviceList* GetDeviceList() override { return nullptr; }
  void RegisterNetConnectEvent(INetConnectEvent*) override {}
  void UnRegisterNetConnectEvent(INetConnectEvent*) override {}
  bool IsReady() override { return true; }
};

class Plugin final : public netconnect::backend::OneInterfacePlugin<Backend> {
 public:
  Plugin() : OneInterfacePlugin(sibling_ids::kWiFiManClassId, "ConsumerWlan", sibling_ids::kWiFiManInterfaceId) {}
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(Plugin)
