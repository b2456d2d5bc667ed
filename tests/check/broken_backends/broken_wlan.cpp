// A WLAN back-end that keeps the whole contract, except for the one fault its
// BROKEN_* definition switches on; built once plainly and once per fault, so each
// check of `netconnect-host check` is shown to catch its fault and only it.
//   BROKEN_LATE_CALL          a sink is still called after its unregistration returned
//   BROKEN_ENDLESS_EVENT_SET  the record set of a state event never ends
//   BROKEN_ENDLESS_SET        GetConnectStatus's record set never ends
//   BROKEN_DOUBLE_FREE        the status set's Release frees its buffer twice
//   BROKEN_LEAKY_RELEASE      the device set's Release frees nothing
//   BROKEN_UNKNOWN_ID         QueryInterface answers true for an unknown interface id
//   BROKEN_HANGING_CONNECT    Connect never returns
//   BROKEN_STARTS_CHILDREN    Connect starts 5 programs and leaves them running
//   BROKEN_LEAVES_DAEMON      Connect leaves a process in a session of its own (double
//                             fork), which keeps the check's pipe open
//   BROKEN_DESCRIPTOR         its DescribeBackend table names an unknown source and an empty error text
// and, allowed but worth a note:
//   REPORTS_INSIDE_REGISTER   a sink hears a message inside its RegisterNetConnectEvent
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/delivery/sink_registry.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(BROKEN_STARTS_CHILDREN) || defined(BROKEN_LEAVES_DAEMON)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/wlan_descriptor.h"

namespace {

const unsigned short kProfile[] = {'B', 'r', 'o', 'k', 'e', 'n', 0};
const unsigned short kDevice[] = {'w', 'l', 'a', 'n', '0', 0};
const unsigned short kType[] = {'w', 'i', 'f', 'i', 0};
const unsigned short kMac[] = {'0', '2', ':', '0', '0', ':', '0', '0', ':', '0', '0', ':', '0', '0', ':', '0', '1', 0};
const unsigned short kMessage[] = {'s', 'c', 'a', 'n', 0};

// Two records; `endless` makes MoveNext answer true for ever.
class Status final : public INetConnectStatus {
 public:
  explicit Status(bool endless) : m_endless(endless), m_buffer(static_cast<char*>(std::malloc(16))) {}
  ~Status() { std::free(m_buffer); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  void Release() override {
#ifdef BROKEN_DOUBLE_FREE
    std::free(m_buffer);  // and again in the destructor
#endif
    delete this;
  }
  int GetLastError() override { return 0; }
  bool MoveFirst() override {
    m_pos = 0;
    return true;
  }
  bool MoveNext() override { return ++m_pos < 2 || m_endless; }
  const unsigned short* GetProfileName() override { return kProfile; }
  const unsigned short* GetDeviceName() override { return kDevice; }
  int GetConnectState() override { return 1; }
  int GetConnectType() override { return 1; }
  int GetSignalStrength() override { return 60; }

 private:
  bool m_endless;
  char* m_buffer;
  int m_pos = 0;
};

class Devices final : public INetConnectDeviceList {
 public:
#ifdef BROKEN_LEAKY_RELEASE
  void Release() override {}
#else
  void Release() override { delete this; }
#endif
  int GetLastError() override { return 0; }
  bool MoveFirst() override {
    m_pos = 0;
    return true;
  }
  bool MoveNext() override { return ++m_pos < 1; }
  const unsigned short* GetDeviceName() override { return kDevice; }
  const unsigned short* GetDeviceType() override { return kType; }
  int GetConnectState() override { return 1; }
  int GetConnectType() override { return 1; }
  const unsigned short* GetMac() override { return kMac; }

 private:
  int m_pos = 0;
};

class Backend final : public INetConnectBase {
 public:
  Backend() : m_reporter([this] { Report(); }) {}
  ~Backend() {
    m_stop = true;
    m_reporter.join();
  }
  void Release() override {}
  int GetLastError() override { return 0; }
  bool Connect(void* /*param*/, NETCONNECT_DATA::_EN_CONNECT_TYPE /*type*/) override {
#ifdef BROKEN_HANGING_CONNECT
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
#endif
#ifdef BROKEN_STARTS_CHILDREN
    for (int i = 0; i < 5; ++i) {
      if (fork() == 0) {
        execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
      }
    }
#endif
#ifdef BROKEN_LEAVES_DAEMON
    if (const pid_t first = fork(); first == 0) {
      setsid();
      if (fork() == 0) {
        for (;;) pause();
      }
      _exit(0);
    } else if (first > 0) {
      waitpid(first, nullptr, 0);
    }
#endif
    return false;
  }
  bool Disconnect(const unsigned short* /*name*/) override { return true; }
  void CancelConnect() override {}
#ifdef BROKEN_ENDLESS_SET
  INetConnectStatus* GetConnectStatus() override { return new Status(true); }
#else
  INetConnectStatus* GetConnectStatus() override { return new Status(false); }
#endif
  INetConnectDeviceList* GetDeviceList() override { return new Devices(); }
  void RegisterNetConnectEvent(INetConnectEvent* sink) override {
    m_sinks.Register(sink);
#ifdef REPORTS_INSIDE_REGISTER
    sink->OnConnectMessage(kMessage);
#endif
  }
#ifdef BROKEN_LATE_CALL
  // Removed only after the next report: the sink hears one event too many.
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override {
    std::lock_guard lock(m_lateMutex);
    m_leaving.push_back(sink);
  }
#else
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override { m_sinks.Unregister(sink); }
#endif
  bool IsReady() override { return true; }

 private:
  // A state and a message every half millisecond, as a busy radio reports.
  void Report() {
    while (!m_stop.load()) {
#ifdef BROKEN_ENDLESS_EVENT_SET
      Status state(true);
#else
      Status state(false);
#endif
      m_sinks.Deliver([&](INetConnectEvent* sink) { sink->OnConnectState(&state); });
      m_sinks.Deliver([&](INetConnectEvent* sink) { sink->OnConnectMessage(kMessage); });
#ifdef BROKEN_LATE_CALL
      std::vector<INetConnectEvent*> leaving;
      {
        std::lock_guard lock(m_lateMutex);
        leaving.swap(m_leaving);
      }
      for (INetConnectEvent* sink : leaving) m_sinks.Unregister(sink);
#endif
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  netconnect::platform::SinkRegistry<INetConnectEvent> m_sinks;
#ifdef BROKEN_LATE_CALL
  std::mutex m_lateMutex;
  std::vector<INetConnectEvent*> m_leaving;
#endif
  std::atomic<bool> m_stop{false};
  std::thread m_reporter;
};

class Plugin final : public netconnect::backend::OneInterfacePlugin<Backend> {
 public:
  Plugin() : OneInterfacePlugin(sibling_ids::kWiFiManClassId, "BrokenWlan", sibling_ids::kWiFiManInterfaceId) {}
#ifdef BROKEN_UNKNOWN_ID
  bool QueryInterface(int interfaceId, IBaseInterface** out) override {
    OneInterfacePlugin::QueryInterface(interfaceId, out);
    return true;
  }
#endif
};

}  // namespace

NETCONNECT_BACKEND_ENTRY_POINTS(Plugin)

#ifdef BROKEN_DESCRIPTOR
namespace {
constexpr NetConnectErrorText kErrors[] = {{1, ""}};
}  // namespace
NC_TEST_WLAN_DESCRIPTOR("made-up", nullptr, 0, kErrors, 1)
#endif
