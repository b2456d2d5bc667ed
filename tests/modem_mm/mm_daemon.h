#pragma once
// One private system-like bus per test program, with a permissive polkit mocked on it,
// the real ModemManager in its test mode and one scripted modem of ours announced to it
// (the daemon's set-up takes seconds, so every suite of the program shares it: started
// by the first, stopped when the program ends). DBUS_SYSTEM_BUS_ADDRESS
// points at that bus, so the back-ends and mmcli find it as the system bus.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "backends/dbus/message_reader.h"
#include "backends/modem_mm/mm_facts.h"
#include "tests/dbus/private_bus.h"
#include "tests/modem_mm/at_socket_peer.h"

namespace netconnect::test {

class MmDaemonFixture : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (s_bus) return;
    ::testing::AddGlobalTestEnvironment(new Ending);
    char dir[] = "/tmp/nc-mm-XXXXXX";
    if (mkdtemp(dir) != nullptr) s_dir = dir;
    s_bus = std::make_unique<PrivateBus>();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", s_bus->Address().c_str(), 1);
    s_client = std::make_unique<TestClient>(s_bus->Address());
    s_polkit = std::make_unique<Child>(StartMock(*s_bus, "polkitd"));
    if (s_client->WaitForOwner("org.freedesktop.PolicyKit1", true)) SetAuthorised(true);
    s_peer = std::make_unique<AtSocketPeer>(s_dir + "/modem.sock");
    s_ready = StartDaemon();
  }
  struct Ending : ::testing::Environment {
    void TearDown() override { StopAll(); }
  };
  static void StopAll() {
    s_daemon.reset();
    s_peer.reset();
    s_polkit.reset();
    s_client.reset();
    s_bus.reset();
    std::error_code ignored;
    if (!s_dir.empty()) std::filesystem::remove_all(s_dir, ignored);
  }

  // ModemManager started afresh with the peer as its one modem, enabled and registered
  // (or locked, when the peer's SIM is); bounded waits, false when any step failed.
  static bool StartDaemon() {
    StopDaemon();
    s_daemon = std::make_unique<Child>(
        std::vector<std::string>{"/usr/sbin/ModemManager", "--debug", "--test-enable", "--test-no-udev",
                                 "--no-auto-scan", "--log-file=" + s_dir + "/mm.log"},
        std::vector<std::string>{"DBUS_SYSTEM_BUS_ADDRESS=" + s_bus->Address()});
    if (!s_client->WaitForOwner(backends::mm::kService, true)) return false;
    const char* ports[] = {s_peer->Path().c_str(), nullptr};
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(s_client->Bus(), &call, backends::mm::kService, backends::mm::kManagerPath,
                                   "org.freedesktop.ModemManager1.Test", "SetProfile");
    sd_bus_message_append(call, "ss", "peer0", "generic");
    sd_bus_message_append_strv(call, const_cast<char**>(ports));
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call(s_client->Bus(), call, 0, &error, &reply);
    sd_bus_message_unref(call);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (r < 0) return false;
    for (int i = 0; i < 1500 && ModemPath().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ModemPath().empty()) return false;
    // A locked SIM keeps the modem from enabling: it is ready once it says so.
    if (WaitForState([](std::int64_t s) { return s == backends::mm::kLocked || s >= backends::mm::kDisabled; }) ==
        backends::mm::kLocked)
      return true;
    s_client->Call(backends::mm::kService, ModemPath().c_str(), backends::mm::kModem, "Enable", "b", 1);
    // Registered (the peer starts registered) means the unsolicited codes are set up too.
    return WaitForState([](std::int64_t s) { return s >= backends::mm::kRegistered; }) >= backends::mm::kRegistered;
  }
  static void StopDaemon() {
    if (!s_daemon) return;
    s_daemon.reset();
    s_client->WaitForOwner(backends::mm::kService, false);
  }

  // Whether polkit grants ModemManager's clients what they ask.
  static void SetAuthorised(bool authorised) {
    s_client->Call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority", "org.freedesktop.DBus.Mock",
                   "AllowUnknown", "b", authorised ? 1 : 0);
  }

  // The modem's object path; empty when ModemManager lists none.
  static std::string ModemPath() {
    sd_bus_message* reply = nullptr;
    sd_bus_error error{};
    std::string path;
    if (sd_bus_call_method(s_client->Bus(), backends::mm::kService, backends::mm::kManagerPath,
                           "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", &error, &reply, "") >= 0) {
      if (const auto all = backends::dbus::ReadValue(reply)) {
        const auto objects = backends::dbus::ObjectsOf(*all);
        if (!objects.empty()) path = objects.begin()->first;
      }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return path;
  }
  static std::int64_t State() {
    std::int32_t state = backends::mm::kUnknown;
    sd_bus_error error{};
    if (sd_bus_get_property_trivial(s_client->Bus(), backends::mm::kService, ModemPath().c_str(), backends::mm::kModem,
                                    "State", &error, 'i', &state) < 0)
      state = backends::mm::kUnknown;
    sd_bus_error_free(&error);
    return state;
  }
  // Waits (at most 30 s) until the modem's state satisfies `done`; answers the last state.
  template <typename Done>
  static std::int64_t WaitForState(Done done) {
    std::int64_t state = State();
    for (int i = 0; i < 1500 && !done(state); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      state = State();
    }
    return state;
  }

  // `mmcli <args> -K` on the private bus, as key -> value.
  static std::map<std::string, std::string> Mmcli(const std::string& args) {
    std::map<std::string, std::string> values;
    FILE* pipe = ::popen(("mmcli " + args + " -K 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return values;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string text = line;
      const auto colon = text.find(" : ");
      if (colon == std::string::npos) continue;
      const auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        return s;
      };
      values[trim(text.substr(0, colon))] = trim(text.substr(colon + 3));
    }
    ::pclose(pipe);
    return values;
  }

  // Tells ModemManager the peer's registration changed, as a modem does unasked: through
  // searching, so that a new network with the same registration is read again too.
  static void Announce(int registration) {
    // ModemManager holds the port open while the modem is enabled; bounded, should it be reopening it.
    for (int i = 0; i < 100 && !Peer().Inject("+CREG: 2"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Peer().Inject("+CGREG: 2");
    Peer().Inject("+CREG: " + std::to_string(registration));
    Peer().Inject("+CGREG: " + std::to_string(registration));
  }

  // Waits (bounded) until mmcli shows `key` of `-m 0` as `value`; answers what it shows last.
  static std::map<std::string, std::string> MmcliOnceShowing(const std::string& key, const std::string& value) {
    auto shown = Mmcli("-m 0");
    for (int i = 0; i < 150 && shown[key] != value; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      shown = Mmcli("-m 0");
    }
    return shown;
  }

  // mmcli's view of the modem's connected bearer (earlier calls leave bearers of their
  // own); empty when none is connected.
  static std::map<std::string, std::string> ConnectedBearer() {
    for (const auto& [key, path] : Mmcli("-m 0")) {
      if (key.rfind("modem.generic.bearers.value[", 0) != 0) continue;
      auto bearer = Mmcli("-b " + path);
      if (bearer["bearer.status.connected"] == "yes") return bearer;
    }
    return {};
  }

  void SetUp() override { ASSERT_TRUE(s_ready) << "ModemManager did not set the peer up; see " << s_dir << "/mm.log"; }
  // The tests share the daemon: each leaves it as it found it, the modem registered home
  // and not connected, restarting the daemon where that is not enough.
  void TearDown() override {
    SetAuthorised(true);
    Peer().SetDial(PeerDial::Connect);
    if (s_peer->Refusing() || !s_daemon || !s_daemon->Running()) {
      Peer().Drop(false);
      Peer().SetImsi(kDefaultImsi);
      s_ready = StartDaemon();
      return;
    }
    s_client->Call(backends::mm::kService, ModemPath().c_str(), backends::mm::kSimple, "Disconnect", "o", "/");
    Peer().SetNetwork({});
    Announce(1);
    Peer().Inject("+CIEV: 2," + std::to_string(PeerNetwork{}.signalLevel));
    MmcliOnceShowing("modem.3gpp.registration-state", "home");
  }

  static AtSocketPeer& Peer() { return *s_peer; }
  static inline const std::string kDefaultImsi = "262011234567890";
  // Ends ModemManager at once, as a crash does; no reply to its callers.
  static void KillDaemon() {
    if (s_daemon) ::kill(s_daemon->Pid(), SIGKILL);
    s_client->WaitForOwner(backends::mm::kService, false);
    s_daemon.reset();
  }
  static TestClient& Client() { return *s_client; }
  static inline bool s_ready = false;

 private:
  static inline std::string s_dir;
  static inline std::unique_ptr<PrivateBus> s_bus;
  static inline std::unique_ptr<TestClient> s_client;
  static inline std::unique_ptr<Child> s_polkit;
  static inline std::unique_ptr<AtSocketPeer> s_peer;
  static inline std::unique_ptr<Child> s_daemon;
};

}  // namespace netconnect::test
