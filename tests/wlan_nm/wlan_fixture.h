/*
 * Gives the Wi-Fi tests their scene and their means of observation. The Add helpers call the mock
 * and hand back object paths, which later helpers take as arguments: a device comes first, then
 * its access points and connections, then an active connection joining them. Update changes one
 * property afterwards. Results are seen in two ways: StatusOf and DevicesOf read the back-end's
 * sets into plain rows, while WlanSink keeps events as text lines under a mutex, so a test thread
 * can wait for callbacks from another thread.
 */
#pragma once
// The Wi-Fi back-end against NetworkManager mocked on a private bus (the stock template
// with nm_wifi_template.py on top): a fresh mock for every test, helpers that fill it
// through its Mock methods, the back-end's records read back, and a sink that writes
// down what it hears.

#include <gtest/gtest.h>
#include <netconnect/utf16_string.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/common/record_sets.h"
#include "backends/wlan_nm/wlan_backend.h"
#include "tests/dbus/bus_fixture.h"
#include "tests/dbus/nmcli.h"

namespace netconnect::test {

// An upper bound, not a delay: the sink's waits and Eventually return as soon as their condition
// holds, so only a failing wait costs the full ten seconds.
inline constexpr auto kWait = std::chrono::seconds(10);

// "state <profile> <device> <state> <signal>" and "message <text>", in arrival order.
class WlanSink : public INetConnectEvent {
 public:
  // Only the first record of the set is written down; a null or empty set leaves the bare line
  // "state". The set is read here but not released, unlike in RowsOf.
  void OnConnectState(INetConnectStatus* status) override {
    std::string line = "state";
    if (status != nullptr && status->MoveFirst()) {
      line += " " + Text(status->GetProfileName()) + " " + Text(status->GetDeviceName()) + " " +
              std::to_string(status->GetConnectState()) + " " + std::to_string(status->GetSignalStrength());
    }
    Add(line);
  }
  void OnConnectMessage(const unsigned short* text) override { Add("message " + Text(text)); }

  // Matches whole lines and consumes nothing, so a line that arrived before the call satisfies it
  // at once. A test expecting a repeat has to compare Seen or Size before and after.
  bool WaitFor(const std::string& line) {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, kWait, [&] { return Count(line) > 0; });
  }
  std::size_t Seen(const std::string& line) {
    std::lock_guard lock(m_mutex);
    return Count(line);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  std::size_t Size() {
    std::lock_guard lock(m_mutex);
    return m_lines.size();
  }
  // Counts from the sink's creation, not from this call: with 3 lines already recorded, waiting
  // for one more means passing 4.
  bool WaitForSize(std::size_t n) {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, kWait, [&] { return m_lines.size() >= n; });
  }

 private:
  static std::string Text(const unsigned short* t) { return t ? netconnect::ToUtf8(t) : "<null>"; }
  // The caller must hold m_mutex. Taking it here would deadlock, since WaitFor and Seen already
  // own this non-recursive mutex when they call.
  std::size_t Count(const std::string& line) const {
    std::size_t n = 0;
    for (const auto& l : m_lines) n += l == line;
    return n;
  }
  void Add(std::string line) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(std::move(line));
    // Wakes every waiter, because waits may have different conditions and each must recheck its
    // own.
    m_arrived.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<std::string> m_lines;
};

// Every record of `set` as `read` gives it, the set released; none for a null set.
template <typename Set, typename Read>
auto RowsOf(Set* set, Read read) {
  // The row type is deduced from `read` without calling it, so a null set is never handed to
  // `read`.
  std::vector<decltype(read(set))> rows;
  if (set == nullptr) return rows;
  // An empty set fails MoveFirst and yields no rows, yet is still released. Rows must own their
  // data, because the set is released before they are returned.
  for (bool more = set->MoveFirst(); more; more = set->MoveNext()) rows.push_back(read(set));
  set->Release();
  return rows;
}

inline std::vector<backends::StatusRow> StatusOf(INetConnectBase& backend) {
  return RowsOf(backend.GetConnectStatus(), [](INetConnectStatus* s) {
    return backends::StatusRow{netconnect::ToUtf8(s->GetProfileName()), netconnect::ToUtf8(s->GetDeviceName()),
                               s->GetConnectState(), s->GetConnectType(), s->GetSignalStrength()};
  });
}

inline std::vector<backends::DeviceRow> DevicesOf(INetConnectBase& backend) {
  return RowsOf(backend.GetDeviceList(), [](INetConnectDeviceList* s) {
    return backends::DeviceRow{netconnect::ToUtf8(s->GetDeviceName()), netconnect::ToUtf8(s->GetDeviceType()),
                               netconnect::ToUtf8(s->GetMac()), s->GetConnectState(), s->GetConnectType()};
  });
}

// Polls (bounded) until `pred` holds.
inline bool Eventually(const std::function<bool()>& pred) {
  // The condition is tested before the deadline, so it runs at least once. The bound applies
  // between calls: a predicate that blocks can overrun it.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The pointer refers into `rows`, so the vector must be a named one that outlives it; the result
// of StatusOf passed directly would be gone by the next statement. The first match wins, and null
// means no such profile.
inline const backends::StatusRow* RowNamed(const std::vector<backends::StatusRow>& rows, const std::string& profile) {
  for (const auto& r : rows) {
    if (r.profile == profile) return &r;
  }
  return nullptr;
}

class WlanFixture : public MockBusFixture {
 public:
  static void SetUpTestSuite() {
    // Assigned ahead of the base set-up, so that the Wi-Fi template is already chosen when that
    // runs.
    Template() = NC_NM_WIFI_TEMPLATE;
    MockBusFixture::SetUpTestSuite();
  }
  void SetUp() override {
    // Every test starts from an empty NetworkManager.
    static bool first = true;
    // The flag is one per process, shared by every suite built on this fixture. Only the very
    // first test skips the restart; the first test of a later suite does restart, and a failed
    // restart leaves SetUp before the base part.
    if (!first) {
      ASSERT_TRUE(RestartMock());
    }
    first = false;
    MockBusFixture::SetUp();
  }

  static std::string AddDevice(const char* name, int state = 30) {
    // EXPECT is used in these helpers because ASSERT cannot return from a function with a value. A
    // failed call is therefore reported while the helper carries on.
    EXPECT_EQ(Mock("AddWiFiDevice", "ssi", name, name, state), "");
    return Client().LastString();
  }
  static std::string AddAccessPoint(const std::string& device, const char* name, const char* ssid, int strength,
                                    bool secured = false) {
    // The signature letters pair with the arguments in order: four strings, three unsigned
    // numbers, the strength as a byte, then the flags. The strength travels as an int, as C
    // varargs promote a byte anyway.
    EXPECT_EQ(Mock("AddAccessPoint", "ssssuuuyu", device.c_str(), name, ssid, "00:11:22:33:44:55", 2U, 2412U, 54000U,
                   strength, secured ? 0x100U : 0U),
              "");
    return Client().LastString();
  }
  static std::string AddConnection(const std::string& device, const char* name, const char* ssid) {
    EXPECT_EQ(Mock("AddWiFiConnection", "ssss", device.c_str(), name, ssid, ""), "");
    return Client().LastString();
  }
  // An active connection of `connection` on `device` through `ap`, in NetworkManager's `state`.
  static std::string AddActive(const std::string& device, const std::string& connection, const std::string& ap,
                               const char* name, unsigned state) {
    sd_bus_message* m = nullptr;
    EXPECT_GE(
        sd_bus_message_new_method_call(Client().Bus(), &m, kNmService, kNmPath, kMockInterface, "AddActiveConnection"),
        0);
    // An array is appended as its element count followed by the elements, here 1 and the single
    // device path.
    sd_bus_message_append(m, "as", 1, device.c_str());
    sd_bus_message_append(m, "sssu", connection.c_str(), ap.c_str(), name, state);
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call(Client().Bus(), m, 0, &error, &reply);
    EXPECT_GE(r, 0) << (error.message ? error.message : "");
    // `text` points into the reply, so it is copied before the reply is released. After a failed
    // call the path stays empty, and releasing the null reply does nothing.
    std::string path;
    const char* text = nullptr;
    if (r >= 0 && sd_bus_message_read(reply, "s", &text) >= 0 && text) path = text;
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    sd_bus_error_free(&error);
    // The device's own property is set as well, so that it names the same access point as the new
    // active connection.
    Update(device, "org.freedesktop.NetworkManager.Device.Wireless", "ActiveAccessPoint", "o", ap.c_str());
    return path;
  }
  // Sets one property of an object (of any type: the mock keeps what it is given), and
  // the mock tells it with PropertiesChanged.
  template <typename... T>
  static std::string Update(const std::string& path, const char* interface, const char* name, const char* type,
                            T... value) {
    // The variant takes two pieces from the argument list, its type and then its value: "y" with
    // 42, for example. Values pass through C varargs, so text must be a const char*, not a
    // std::string.
    return Client().Call(kNmService, path.c_str(), "org.freedesktop.DBus.Properties", "Set", "ssv", interface, name,
                         type, value...);
  }

  static netconnect::Utf16String Name(const std::string& text) { return netconnect::FromUtf8(text); }
};

}  // namespace netconnect::test
