// An example WLAN back-end: the smallest library that keeps the whole back-end contract
// and passes `netconnect-host check --backend wlan=libexample_wlan.so`.
//
// It serves one made-up profile. Connect and Disconnect change its state and report the
// new state to every registered sink from inside the call, on the caller's thread. A
// back-end that reports from threads of its own follows the same delivery rule with the
// project's SinkRegistry helper (docs/backend-delivery-rule.md), so that it cannot
// deadlock with the other back-ends of the process.
#include <netconnect/contracts/host_container.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/export.h>
#include <netconnect/netconnect.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

// The sinks, delivered by the rule: no lock held while a sink runs, and an unregistration
// that waits for the sink's calls on other threads, never for one on its own.
class Sinks {
 public:
  void Add(INetConnectEvent* sink) {
    std::lock_guard lock(m_mutex);
    if (sink != nullptr && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) m_sinks.push_back(sink);
  }
  void Remove(INetConnectEvent* sink) {
    std::unique_lock lock(m_mutex);
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
    const auto self = std::this_thread::get_id();
    m_callEnded.wait(lock, [&] {
      return std::none_of(m_inFlight.begin(), m_inFlight.end(),
                          [&](const InFlight& call) { return call.sink == sink && call.thread != self; });
    });
  }
  void ReportState(int state) {
    std::vector<INetConnectEvent*> sinks;
    {
      std::lock_guard lock(m_mutex);
      sinks = m_sinks;
    }
    for (INetConnectEvent* sink : sinks) {
      {
        std::lock_guard lock(m_mutex);
        // Removed since the snapshot: it must not hear this event.
        if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) continue;
        m_inFlight.push_back({sink, std::this_thread::get_id()});
      }
      Status status(state);  // lives only during the call, as the contract says
      sink->OnConnectState(&status);
      std::lock_guard lock(m_mutex);
      m_inFlight.erase(std::find_if(m_inFlight.begin(), m_inFlight.end(), [&](const InFlight& call) {
        return call.sink == sink && call.thread == std::this_thread::get_id();
      }));
      m_callEnded.notify_all();
    }
  }

 private:
  struct InFlight {
    INetConnectEvent* sink;
    std::thread::id thread;
  };
  std::mutex m_mutex;
  std::condition_variable m_callEnded;
  std::vector<INetConnectEvent*> m_sinks;
  std::vector<InFlight> m_inFlight;
};

class Backend final : public INetConnectBase {
 public:
  void Release() override {}  // the plugin owns the back-end
  int GetLastError() override { return 0; }
  // `param` is agreed between the caller and the back-end; this one needs none and never reads it.
  bool Connect(void* /*param*/, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override {
    if (type != NETCONNECT_DATA::CONNECT_TYPE_WLAN) return false;
    m_state = kConnected;
    m_sinks.ReportState(kConnected);
    return true;
  }
  bool Disconnect(const unsigned short* /*name*/) override {
    m_state = kDisconnected;
    m_sinks.ReportState(kDisconnected);
    return true;
  }
  void CancelConnect() override {}
  INetConnectStatus* GetConnectStatus() override { return new Status(m_state.load()); }
  INetConnectDeviceList* GetDeviceList() override { return new Devices(); }
  void RegisterNetConnectEvent(INetConnectEvent* sink) override { m_sinks.Add(sink); }
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override { m_sinks.Remove(sink); }
  bool IsReady() override { return true; }

 private:
  std::atomic<int> m_state{kDisconnected};
  Sinks m_sinks;
};

class Plugin final : public IBasePlugin {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  void SetPluginContainer(IPluginContainer* /*container*/) override {}
  bool Init() override { return true; }
  // Interface id 1 is the Wi-Fi manager's back-end; any other id answers false with a null pointer.
  bool QueryInterface(int interfaceId, IBaseInterface** out) override {
    if (out == nullptr) return false;
    *out = interfaceId == sibling_ids::kWiFiManInterfaceId ? &m_backend : nullptr;
    return *out != nullptr;
  }
  int GetPluginType() override { return 2; }
  const char* GetCLSID() override { return sibling_ids::kWiFiManClassId; }  // the role's class id
  int GetVersion() override { return 1; }
  const char* GetPluginName() override { return "ExampleWlan"; }
  bool IsAllowRelease() override { return true; }
  void OnDestroy() override {}

 private:
  Backend m_backend;
};

// One plugin object per library, as the host expects: made by the first CreatePlugin,
// ended by ReleasePlugin.
Plugin* g_plugin = nullptr;

}  // namespace

NETCONNECT_ENTRY IBasePlugin* CreatePlugin() {
  if (g_plugin == nullptr) g_plugin = new Plugin();
  return g_plugin;
}

NETCONNECT_ENTRY void ReleasePlugin() {
  delete g_plugin;
  g_plugin = nullptr;
}
