// An example WLAN back-end: the smallest library that keeps the whole back-end contract
// and passes `netconnect-host check --backend wlan=libexample_wlan.so`.
//
// It serves one made-up profile. Connect and Disconnect change its state; a thread of
// the back-end reports the state to the registered sinks through SinkRegistry, so that
// it cannot deadlock with the other back-ends of the process nor call a sink after its
// unregistration has returned. Its DescribeBackend table tells the host the names of its
// states and that what it reports is made up (docs/backend-descriptor.md).
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/backend_descriptor.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/delivery/sink_registry.h>
#include <netconnect/netconnect.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace {

// The back-end's own state numbers; the plugin passes them on unchanged.
constexpr int kDisconnected = 0;
constexpr int kConnected = 2;

// The cursor of a set with one record. It stays past the end once there: a getter called
// then must still answer safely.
struct OneRecord {
  int row = 0;
  bool First() {
    row = 0;
    return true;
  }
  bool Next() {
    if (row < 1) ++row;
    return row < 1;
  }
};

// A record set of one record. It belongs to whoever received it and ends with Release,
// so it copies what it shows instead of pointing into the back-end.
class Status final : public INetConnectStatus {
 public:
  explicit Status(int state) : m_state(state) {}
  void Release() override { delete this; }
  int GetLastError() override { return 0; }
  bool MoveFirst() override { return m_cursor.First(); }
  bool MoveNext() override { return m_cursor.Next(); }
  // Texts are NUL-terminated UTF-16 and live as long as the set.
  const unsigned short* GetProfileName() override { return m_profile.c_str(); }
  const unsigned short* GetDeviceName() override { return m_device.c_str(); }
  int GetConnectState() override { return m_state; }
  int GetConnectType() override { return NETCONNECT_DATA::CONNECT_TYPE_WLAN; }
  int GetSignalStrength() override { return 70; }

 private:
  int m_state;
  OneRecord m_cursor;
  netconnect::Utf16String m_profile = netconnect::FromUtf8("Example WLAN");
  netconnect::Utf16String m_device = netconnect::FromUtf8("example0");
};

class Devices final : public INetConnectDeviceList {
 public:
  void Release() override { delete this; }
  int GetLastError() override { return 0; }
  bool MoveFirst() override { return m_cursor.First(); }
  bool MoveNext() override { return m_cursor.Next(); }
  const unsigned short* GetDeviceName() override { return m_device.c_str(); }
  const unsigned short* GetDeviceType() override { return m_type.c_str(); }
  int GetConnectState() override { return kDisconnected; }
  int GetConnectType() override { return NETCONNECT_DATA::CONNECT_TYPE_WLAN; }
  const unsigned short* GetMac() override { return nullptr; }  // null is allowed: no MAC to tell

 private:
  OneRecord m_cursor;
  netconnect::Utf16String m_device = netconnect::FromUtf8("example0");
  netconnect::Utf16String m_type = netconnect::FromUtf8("WLAN");
};

// Reports the current state to every registered sink from a thread of its own: at once
// after Connect or Disconnect, and every 10 ms as a signal reading. The sinks are kept
// by the project's SinkRegistry (NetConnect::Delivery), which delivers by the rule every
// back-end follows (docs/backend-delivery-rule.md): no lock held while a sink runs, and an
// unregistration that waits for the sink's calls on other threads, never on its own.
class Backend final : public INetConnectBase {
 public:
  Backend() : m_reporter([this](std::stop_token stop) { Report(stop); }) {}
  // The reporter stops before the registry it delivers through is destroyed.
  ~Backend() {
    m_reporter.request_stop();
    m_reporter.join();
  }
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  void Release() override {}  // the plugin owns the back-end
  int GetLastError() override { return 0; }
  // `param` is agreed between the caller and the back-end; this one needs none and never reads it.
  bool Connect(void* /*param*/, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override {
    if (type != NETCONNECT_DATA::CONNECT_TYPE_WLAN) return false;
    SetState(kConnected);
    return true;
  }
  bool Disconnect(const unsigned short* /*name*/) override {
    SetState(kDisconnected);
    return true;
  }
  void CancelConnect() override {}
  INetConnectStatus* GetConnectStatus() override { return new Status(m_state.load()); }
  INetConnectDeviceList* GetDeviceList() override { return new Devices(); }
  void RegisterNetConnectEvent(INetConnectEvent* sink) override { m_sinks.Register(sink); }
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override { m_sinks.Unregister(sink); }
  bool IsReady() override { return true; }

 private:
  // The caller's thread only records the change; the reporter tells the sinks.
  void SetState(int state) {
    {
      std::lock_guard lock(m_mutex);
      m_state = state;
      m_changed = true;
    }
    m_wake.notify_one();
  }

  void Report(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, stop, std::chrono::milliseconds(10), [&] { return m_changed; });
        m_changed = false;
      }
      if (stop.stop_requested()) break;
      // No lock of ours is held here: a sink may call back into the back-end.
      m_sinks.Deliver([state = m_state.load()](INetConnectEvent* sink) {
        Status status(state);  // lives only during the call, as the contract says
        sink->OnConnectState(&status);
      });
    }
  }

  std::atomic<int> m_state{kDisconnected};
  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  bool m_changed = false;
  netconnect::platform::SinkRegistry<INetConnectEvent> m_sinks;
  std::jthread m_reporter;  // last: it starts once everything it uses exists
};

// The plugin the host loads: the frame answers for its identity and lifecycle and hands out
// the one back-end under the Wi-Fi manager's class id and interface id 1; any other id
// answers false with a null pointer.
class Plugin final : public netconnect::backend::OneInterfacePlugin<Backend> {
 public:
  Plugin() : OneInterfacePlugin(sibling_ids::kWiFiManClassId, "ExampleWlan", sibling_ids::kWiFiManInterfaceId) {}
};

}  // namespace

// One plugin object per library, as the host expects: made by the first CreatePlugin,
// ended by ReleasePlugin.
NETCONNECT_BACKEND_ENTRY_POINTS(Plugin)

// Optional: what the host shows beside the numbers. Without this table the back-end
// works the same, its states are shown unnamed and its Connect receives a UTF-8 text.
namespace {
constexpr NetConnectStateName kStateNames[] = {{kDisconnected, "disconnected"}, {kConnected, "connected"}};
constexpr NetConnectBackendDescriptor kDescriptor = {
    NETCONNECT_DESCRIPTOR_VERSION,
    sizeof(NetConnectBackendDescriptor),
    "wlan",
    "simulated",  // its one profile is made up; a back-end that reports the machine's own says "real"
    NETCONNECT_BLOCK_UTF8,
    0,  // Connect's block is never read, so any length will do
    kStateNames,
    sizeof kStateNames / sizeof kStateNames[0],
    nullptr,  // GetLastError always answers 0: no texts to give
    0,
    nullptr,  // it works everywhere
    0,
};
}  // namespace

NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend() { return &kDescriptor; }
