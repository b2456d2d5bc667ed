// The tracing proxy between the plugin and a sibling: every call is forwarded as it
// came and reported with its result; sinks keep their identity across register and
// unregister; events and the sets they carry are reported in the sibling's direction.
#include <gtest/gtest.h>
#include <netconnect/backend/plugin_frame.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/utf16_string.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/tracing/tracing_plugin.h"

namespace {

using netconnect::platform::TracedInterface;
using netconnect::platform::TracingPlugin;

// Exercises the tracing proxy with both of its ends in one process: Backend acts as the sibling,
// Plugin offers it as interface 1, and Sink receives events. A test looks up the interface through
// the proxy, calls it and compares the lines the proxy passed to its callback, which Take hands
// over and clears. OneRecord is a status set with a single entry; Backend either hands it out,
// counting releases, or passes one to its sinks in Report. Calls thus run from the test through
// the proxy to Backend, and events run from Backend through the proxy to Sink.
class OneRecord final : public INetConnectStatus {
 public:
  explicit OneRecord(int* releases = nullptr) : m_releases(releases) {}
  void Release() override {
    // Only counts and never deletes, because the records live on the stack or as a member of
    // Backend. The one in Report has no counter.
    if (m_releases) ++*m_releases;
  }
  int GetLastError() override { return 0; }
  bool MoveFirst() override { return true; }
  bool MoveNext() override { return false; }
  const unsigned short* GetProfileName() override { return m_profile.c_str(); }
  const unsigned short* GetDeviceName() override { return nullptr; }
  // A negative state, like the null device name above, is an edge value that must come through the
  // proxy unchanged.
  int GetConnectState() override { return -1; }
  int GetConnectType() override { return 1; }
  int GetSignalStrength() override { return 55; }

 private:
  int* m_releases;
  // The accented letter and the quotes show that the proxy returns text untouched while its trace
  // line escapes the quotes.
  netconnect::Utf16String m_profile = netconnect::FromUtf8("Caf\xc3\xa9 \"WLAN\"");
};

// A back-end that remembers its sinks and can report to them, and throws on demand.
class Backend final : public INetConnectBase {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  bool Connect(void*, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override {
    // The outcome depends on the type alone: 1 succeeds, 2 fails and 3 throws, so a test picks the
    // result by its argument.
    if (type == 3) throw std::out_of_range("no such type");
    return type == 1;
  }
  bool Disconnect(const unsigned short*) override { return false; }
  void CancelConnect() override {}
  INetConnectStatus* GetConnectStatus() override { return &handedOut; }
  INetConnectDeviceList* GetDeviceList() override { return nullptr; }
  // Duplicates are kept, so a sink registered twice is told everything twice.
  void RegisterNetConnectEvent(INetConnectEvent* sink) override { sinks.push_back(sink); }
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override {
    // Removes every entry equal to the pointer, so one call undoes repeated registrations,
    // provided it gets the same pointer that was registered.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  }
  bool IsReady() override { return true; }

  void Report() {
    // The record and the text below exist only until Report returns, so a sink has to copy what it
    // wants to keep.
    OneRecord record;
    for (auto* sink : sinks) sink->OnConnectState(&record);
    const auto text = netconnect::FromUtf8("hello");
    for (auto* sink : sinks) sink->OnConnectMessage(text.c_str());
  }

  int releases = 0;
  OneRecord handedOut{&releases};
  std::vector<INetConnectEvent*> sinks;
};

class Plugin final : public netconnect::backend::PluginFrame {
 public:
  explicit Plugin(Backend& backend) : PluginFrame(sibling_ids::kWiFiManClassId, "P"), m_interfaces{{1, &backend}} {}

 private:
  // The span points into a member array, so it stays valid as long as the plugin does.
  std::span<const netconnect::backend::OfferedInterface> Interfaces() const override { return m_interfaces; }

  const netconnect::backend::OfferedInterface m_interfaces[1];
};

// The service's side: a sink that reads what it is told.
class Sink final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus* status) override {
    // The set is positioned on its first entry before anything is read; through the proxy this
    // call shows up as a trace line of its own.
    status->MoveFirst();
    profiles.push_back(netconnect::ToUtf8(status->GetProfileName()));
  }
  void OnConnectMessage(const unsigned short* text) override { messages.push_back(netconnect::ToUtf8(text)); }
  std::vector<std::string> profiles, messages;
};

class TracingProxy : public ::testing::Test {
 protected:
  // EXPECT is used since ASSERT works only in functions returning void; a failed lookup therefore
  // returns null if the proxy left the pointer alone. Tests call Take afterwards to drop whatever
  // the lookup itself traced.
  INetConnectBase* Lookup() {
    IBaseInterface* out = nullptr;
    EXPECT_TRUE(proxy.QueryInterface(1, &out));
    return static_cast<INetConnectBase*>(out);
  }
  // The lines traced since the last call.
  std::vector<std::string> Take() {
    auto taken = lines;
    lines.clear();
    return taken;
  }

  // The order of these members matters: each is used by a later one, and destruction runs in
  // reverse, so the lines outlive the proxy whose callback appends to them.
  std::vector<std::string> lines;
  Backend backend;
  Plugin plugin{backend};
  TracingPlugin proxy{
      "wlan", &plugin, {{1, TracedInterface::Backend}}, [this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(TracingProxy, ForwardsCallsAndReportsArgumentsAndResults) {
  INetConnectBase* base = Lookup();
  ASSERT_NE(base, nullptr);
  EXPECT_NE(base, static_cast<INetConnectBase*>(&backend)) << "the plugin is handed the proxy";
  EXPECT_EQ(Lookup(), base) << "every lookup hands out the same proxy";
  Take();

  // Any non-null pointer will do: the trace says only "block" or "null" and shows nothing of the
  // contents.
  char block[] = "x";
  EXPECT_TRUE(base->Connect(block, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_FALSE(base->Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_NDIS));
  const auto name = netconnect::FromUtf8("Office");
  EXPECT_FALSE(base->Disconnect(name.c_str()));
  EXPECT_TRUE(base->IsReady());
  EXPECT_EQ(base->GetDeviceList(), nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "plugin -> wlan: Connect(param=block, type=1) = true",
                        "plugin -> wlan: Connect(param=null, type=2) = false",
                        "plugin -> wlan: Disconnect(name=\"Office\") = false",
                        "plugin -> wlan: IsReady() = true",
                        "plugin -> wlan: GetDeviceList() = null",
                    }));
}

TEST_F(TracingProxy, ExceptionsPassThroughAsTheyCameAndAreReported) {
  INetConnectBase* base = Lookup();
  Take();
  // Backend throws for type 3. Expecting the exact exception class shows that the proxy rethrows
  // the original, while the trace line carries its what() text.
  EXPECT_THROW(base->Connect(nullptr, static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(3)), std::out_of_range);
  EXPECT_EQ(Take(), (std::vector<std::string>{"plugin -> wlan: Connect(param=null, type=3) threw: no such type"}));
}

TEST_F(TracingProxy, HandedOutSetIsTracedAndReleasedOnce) {
  INetConnectBase* base = Lookup();
  Take();
  INetConnectStatus* set = base->GetConnectStatus();
  ASSERT_NE(set, nullptr);
  // A different pointer means the set is wrapped too, which is how the calls on it below get
  // traced.
  EXPECT_NE(set, &backend.handedOut);
  EXPECT_TRUE(set->MoveFirst());
  EXPECT_EQ(netconnect::ToUtf8(set->GetProfileName()), "Caf\xc3\xa9 \"WLAN\"");
  EXPECT_EQ(set->GetDeviceName(), nullptr);
  EXPECT_EQ(set->GetConnectState(), -1);
  set->Release();
  // Releasing the wrapper must release the set behind it exactly once.
  EXPECT_EQ(backend.releases, 1);
  const auto traced = Take();
  // One line for each call: GetConnectStatus, MoveFirst, GetProfileName, GetDeviceName,
  // GetConnectState and Release, in that order.
  ASSERT_EQ(traced.size(), 6u);
  // The set's label is taken from the end of the first line, after the last space, so the test
  // does not depend on its number. A line ending in "= status#1" would give "status#1".
  const std::string name = traced[0].substr(traced[0].rfind(' ') + 1);
  EXPECT_EQ(traced[0], "plugin -> wlan: GetConnectStatus() = " + name);
  EXPECT_EQ(traced[2], "plugin -> wlan: " + name + ".GetProfileName() = \"Caf\xc3\xa9 \\\"WLAN\\\"\"");
  EXPECT_EQ(traced[3], "plugin -> wlan: " + name + ".GetDeviceName() = null");
  EXPECT_EQ(traced[5], "plugin -> wlan: " + name + ".Release()");
}

TEST_F(TracingProxy, SinksKeepTheirIdentityAndEventsAreTracedUpwards) {
  Sink sink;
  // The service registers through one lookup and unregisters through another.
  Lookup()->RegisterNetConnectEvent(&sink);
  Lookup()->RegisterNetConnectEvent(&sink);
  // Backend keeps duplicates, so two entries are expected, and both must be the same proxy object.
  ASSERT_EQ(backend.sinks.size(), 2u);
  EXPECT_EQ(backend.sinks[0], backend.sinks[1]) << "one proxy per sink";
  EXPECT_NE(backend.sinks[0], &sink);
  Take();

  backend.Report();
  // Two registrations of one sink give two deliveries of each event.
  EXPECT_EQ(sink.profiles, (std::vector<std::string>{"Caf\xc3\xa9 \"WLAN\"", "Caf\xc3\xa9 \"WLAN\""}));
  EXPECT_EQ(sink.messages, (std::vector<std::string>{"hello", "hello"}));
  const auto traced = Take();
  ASSERT_FALSE(traced.empty());
  // rfind with position 0 looks only at the start of the string, so this tests for a prefix; the
  // sink's number is left open.
  EXPECT_EQ(traced[0].rfind("wlan -> plugin: sink#", 0), 0u) << traced[0];
  EXPECT_NE(traced[0].find(".OnConnectState(status#"), std::string::npos) << traced[0];
  EXPECT_NE(traced[1].find(".MoveFirst() = true"), std::string::npos) << "the plugin's reading of the event's set";
  EXPECT_NE(
      std::find_if(traced.begin(), traced.end(),
                   [](const std::string& l) { return l.find(".OnConnectMessage(\"hello\")") != std::string::npos; }),
      traced.end());

  // Works only if the proxy finds the object it made earlier for this sink. Passing on the sink
  // itself or a new proxy would match nothing in Backend and leave both entries there.
  Lookup()->UnRegisterNetConnectEvent(&sink);
  EXPECT_TRUE(backend.sinks.empty()) << "unregistering removes the proxy that was registered";
}

TEST_F(TracingProxy, TextWithoutTerminatorIsNotReadPastTheBound) {
  // 1024 units without a terminator: the tracer stops at its bound (ASan would see more).
  std::vector<unsigned short> units(1024, 'a');
  INetConnectBase* base = Lookup();
  Take();
  // Backend ignores the name, so the tracer is the only reader of these units. The vector holds
  // exactly 1024, and reading one more would leave its memory.
  base->Disconnect(units.data());
  const auto traced = Take();
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced[0].find("... (no terminator within 1024 units)"), std::string::npos) << traced[0];
}

}  // namespace
