// The end of the plugin never frees what somebody still uses: a back-end that did not
// let go of the service's sink reports to an inert service, and a callback may end the
// plugin (OnDestroy, ReleasePlugin) from inside its own call.
#include <gtest/gtest.h>
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/netconnect.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_timeline.h"
#include "tests/events/event_helpers.h"
#include "tests/support/deadlock_watchdog.h"
#include "tests/support/sim_platform.h"

namespace {

using netconnect::sim::Fault;
using netconnect::sim::FindBackend;
using netconnect::sim::TimelineEvent;
using netconnect::test::Callbacks;
using netconnect::test::Cb;
using netconnect::test::MessageEvent;

// The plugin as the host drives it, over the simulated platform.
class Shutdown : public ::testing::Test {
 protected:
  void Begin(netconnect::sim::Scenario scenario) {
    platform.reset();  // one set of sibling plugins at a time: each library holds one plugin object
    platform = std::make_unique<netconnect::test::SimPlatform>(std::move(scenario));
    Callbacks::Reset();
    plugin = CreatePlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->SetPluginContainer(&platform->Container());
    ASSERT_TRUE(plugin->Init());
    IBaseInterface* out = nullptr;
    ASSERT_TRUE(plugin->QueryInterface(NETCONNECT_SERVICE_INTERFACE_ID, &out));
    service = static_cast<INetConnectService*>(out);
  }
  void TearDown() override {
    ReleasePlugin();
    platform.reset();
    Callbacks::Reset();
  }
  std::unique_ptr<netconnect::test::SimPlatform> platform;
  IBasePlugin* plugin = nullptr;
  INetConnectService* service = nullptr;
};

// Why a back-end may still hold the service's sink after OnDestroy.
struct HeldSink {
  const char* name;
  const char* backend;  // the one whose unregistration throws; null: the container is gone
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const HeldSink& c, std::ostream* os) { *os << c.name; }

class ShutdownWithAHeldSink : public Shutdown, public ::testing::WithParamInterface<HeldSink> {};

TEST_P(ShutdownWithAHeldSink, TheBackEndReportsToAnInertServiceAfterOnDestroy) {
  const HeldSink held = GetParam();
  netconnect::sim::Scenario scenario;
  const std::string holder = held.backend != nullptr ? held.backend : "ndis";
  if (held.backend != nullptr) {
    netconnect::sim::BackendScenario* part = holder == "dialup" ? &scenario.dialup
                                             : holder == "wlan" ? &scenario.wlan
                                                                : &scenario.ndis;
    part->faults["UnRegisterNetConnectEvent"] = Fault::Throw;
  }
  Begin(scenario);
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<1>));
  if (held.backend == nullptr) netconnect::test::SimPlatform::Uninstall();

  testing::internal::CaptureStdout();
  plugin->OnDestroy();
  testing::internal::GetCapturedStdout();
  ReleasePlugin();
  netconnect::sim::SimBackend* backend = FindBackend(holder);
  ASSERT_NE(backend, nullptr);
  ASSERT_EQ(backend->SinkCount(), 1u) << "the back-end still holds the service's sink";

  // Freed memory under a plain delete: the report reads the service's callback list.
  backend->Report(MessageEvent(holder.c_str(), "after the end"));
  EXPECT_TRUE(Callbacks::Hits().empty()) << "an inert service drops every event";
  EXPECT_FALSE(service->RegisterNetConnectEvent(&Cb<2>)) << "a retired service takes no callback";
  backend->Report(MessageEvent(holder.c_str(), "still nobody"));
  EXPECT_TRUE(Callbacks::Hits().empty());
}

INSTANTIATE_TEST_SUITE_P(Causes, ShutdownWithAHeldSink,
                         ::testing::Values(HeldSink{"DialUpThrows", "dialup"}, HeldSink{"WlanThrows", "wlan"},
                                           HeldSink{"NdisThrows", "ndis"}, HeldSink{"NoContainer", nullptr}),
                         [](const ::testing::TestParamInfo<HeldSink>& param) { return std::string(param.param.name); });

TEST_F(Shutdown, EveryBackEndLettingGoLeavesNoSinkBehind) {
  Begin({});
  plugin->OnDestroy();
  for (const char* name : {"dialup", "wlan", "ndis"}) EXPECT_EQ(FindBackend(name)->SinkCount(), 0u) << name;
}

// What a callback may expect when it ends the plugin from inside its call: the call
// returns normally, the callbacks after it in that walk are not called, the back-ends
// have let go, and a new plugin starts afresh.
TEST_F(Shutdown, ACallbackMayEndThePluginFromInsideItsCall) {
  Begin({});
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<1>));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<2>));
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<3>));
  Callbacks::Action(2) = [this] {
    plugin->OnDestroy();
    ReleasePlugin();
  };
  FindBackend("wlan")->Report(MessageEvent("wlan", "last words"));
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{1, 2})) << "callbacks after the one that ended it are dropped";
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, nullptr);
  for (const char* name : {"dialup", "wlan", "ndis"}) EXPECT_EQ(FindBackend(name)->SinkCount(), 0u) << name;

  FindBackend("wlan")->Report(MessageEvent("wlan", "nobody hears this"));
  EXPECT_EQ(Callbacks::Hits().size(), 2u);
  Begin({});  // a fresh plugin with a fresh service
  ASSERT_TRUE(service->RegisterNetConnectEvent(&Cb<4>));
  FindBackend("ndis")->Report(MessageEvent("ndis", "hello again"));
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{4}));
  plugin->OnDestroy();
}

// The same from a back-end's own thread while another back-end reports at once.
TEST_F(Shutdown, ACallbackOnABackEndThreadMayEndThePluginWhileAnotherReports) {
  Begin({});
  static std::atomic<IBasePlugin*> s_plugin{nullptr};
  s_plugin = plugin;
  const NetConnectCallBackFun endIt = [](int, void*) {
    if (IBasePlugin* p = s_plugin.exchange(nullptr)) {
      p->OnDestroy();
      ReleasePlugin();
    }
    return true;
  };
  ASSERT_TRUE(service->RegisterNetConnectEvent(endIt));
  std::vector<TimelineEvent> events;
  for (int i = 0; i < 50; ++i) {
    events.push_back(MessageEvent("wlan", "w"));
    events.push_back(MessageEvent("dialup", "d"));
  }
  netconnect::test::DeadlockWatchdog watchdog("a callback ending the plugin while two back-ends report");
  netconnect::sim::TimelinePlayer player;
  player.Start(events);
  ASSERT_TRUE(player.WaitUntilFinished(std::chrono::minutes(2)));
  player.Stop();
  EXPECT_EQ(s_plugin.load(), nullptr);
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, nullptr);
}

}  // namespace
