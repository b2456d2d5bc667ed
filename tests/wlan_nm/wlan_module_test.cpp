// The Wi-Fi module as the container loads it: dlopen, CreatePlugin, the role's
// interface, ReleasePlugin and dlclose, twice over, leaving no thread behind.
#include <gtest/gtest.h>
#include <netconnect/contracts/host_container.h>
#include <netconnect/contracts/siblings.h>

#include "tests/backends/loaded_module.h"
#include "tests/backends/thread_count.h"
#include "tests/wlan_nm/wlan_fixture.h"

namespace netconnect::test {
namespace {

class WlanModule : public WlanFixture {};

TEST_F(WlanModule, LoadsUnloadsAndLoadsAgainWithEventsFlowingAndNoThreadLeft) {
  const auto dev = AddDevice("wlan0");
  AddAccessPoint(dev, "ap_home", "HomeNet", 72);
  // Taken once before the first load, so both rounds must return to the same count and a thread
  // left by round 0 cannot hide in round 1's baseline.
  const std::size_t before = BaselineThreadCount();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    LoadedModule module(NC_TEST_SIBLING_DIR "/libreal_wlan_nm.so");
    ASSERT_EQ(module.Error(), "");
    IBasePlugin* plugin = module.Plugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(plugin->GetCLSID(), sibling_ids::kWiFiManClassId);
    IBaseInterface* found = nullptr;
    ASSERT_TRUE(plugin->QueryInterface(sibling_ids::kWiFiManInterfaceId, &found));
    auto* backend = static_cast<INetConnectBase*>(found);
    EXPECT_EQ(DevicesOf(*backend).size(), 1U);
    WlanSink sink;
    backend->RegisterNetConnectEvent(&sink);
    // The mock keeps running across rounds, so each needs a new name and SSID; reusing Round0
    // would announce nothing new in round 1.
    const std::string ap = "ap_round" + std::to_string(round);
    const std::string ssid = "Round" + std::to_string(round);
    AddAccessPoint(dev, ap.c_str(), ssid.c_str(), 20);
    EXPECT_TRUE(sink.WaitFor("message SSID appeared: " + ssid));
    // The sink lives on this round's stack, so it is unregistered before it goes out of scope.
    backend->UnRegisterNetConnectEvent(&sink);
    module.Release();
    // Checked between Release and Close: a thread still running when the library is unmapped would
    // lose the code under it.
    EXPECT_TRUE(WaitForThreadCount(before)) << ThreadCount() << " threads, " << before << " before";
    EXPECT_EQ(module.Close(), 0);
  }
}

}  // namespace
}  // namespace netconnect::test
