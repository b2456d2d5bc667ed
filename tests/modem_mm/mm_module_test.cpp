// The three ModemManager modules as the container loads them: dlopen, CreatePlugin, the
// role's interface answering from the daemon, ReleasePlugin and dlclose, twice over,
// leaving no thread behind.
#include <gtest/gtest.h>
#include <netconnect/contracts/host_container.h>
#include <netconnect/contracts/siblings.h>

#include <cstring>

#include "tests/backends/loaded_module.h"
#include "tests/backends/recording_sink.h"
#include "tests/backends/thread_count.h"
#include "tests/host/run_host.h"
#include "tests/modem_mm/mm_daemon.h"

namespace netconnect::test {
namespace {

// Loads each ModemManager module from its shared library, asks its plugin for the role's
// interface, gets an answer and unloads it, in two rounds. The table rows pair a library with the
// class and interface ids it must answer to, and the interface id also picks which probe runs.
// Thread counts are compared with a baseline taken before the first load. A second test lets the
// host choose the modules itself.
struct Module {
  const char* file;
  const char* classId;
  int interfaceId;
};

class MmModule : public MmDaemonFixture {};

TEST_F(MmModule, EachRoleLoadsAnswersAndUnloadsTwiceWithNoThreadLeft) {
  const Module modules[] = {
      {"libreal_mm_sim.so", sibling_ids::kSimClassId, sibling_ids::kSimInterfaceId},
      {"libreal_mm_netinfo.so", sibling_ids::kNetworkInfoClassId, sibling_ids::kNetworkInfoInterfaceId},
      {"libreal_mm_dialup.so", sibling_ids::kDialUpClassId, sibling_ids::kDialUpInterfaceId},
  };
  // Taken before any module is loaded, so every later count is held against a process without
  // module threads.
  const std::size_t before = BaselineThreadCount();
  for (int round = 0; round < 2; ++round) {
    for (const Module& m : modules) {
      SCOPED_TRACE(std::string(m.file) + " round " + std::to_string(round));
      // Made anew in each pass, so the second round loads every module again after its Close in
      // the first.
      LoadedModule module(std::string(NC_TEST_SIBLING_DIR "/") + m.file);
      ASSERT_EQ(module.Error(), "");
      IBasePlugin* plugin = module.Plugin();
      ASSERT_NE(plugin, nullptr);
      EXPECT_STREQ(plugin->GetCLSID(), m.classId);
      IBaseInterface* found = nullptr;
      // The id decides what the pointer really is; the static_casts below are unchecked and rely
      // on it.
      ASSERT_TRUE(plugin->QueryInterface(m.interfaceId, &found));
      if (m.interfaceId == sibling_ids::kSimInterfaceId) {
        // Zeroed, so the comparison still reads a terminated string if GetIMSI fails. An IMSI has
        // at most 15 digits, so 24 bytes leave room for the terminator.
        char imsi[24] = {};
        EXPECT_TRUE(static_cast<ISIMService*>(found)->GetIMSI(imsi));
        EXPECT_STREQ(imsi, Mmcli("-i 0")["sim.properties.imsi"].c_str());
      } else if (m.interfaceId == sibling_ids::kNetworkInfoInterfaceId) {
        NETWORK_INFO_RECORD record{};
        EXPECT_TRUE(static_cast<INetworkInfo*>(found)->GetRegisteredNetwork(nullptr, &record, nullptr));
        EXPECT_STREQ(record.szNetworkCode, Mmcli("-m 0")["modem.3gpp.operator-code"].c_str());
      } else {
        auto* dialup = static_cast<INetConnectBase*>(found);
        RecordingSink sink;
        dialup->RegisterNetConnectEvent(&sink);
        EXPECT_TRUE(dialup->IsReady());
        // The sink lives only to the end of this block, so it must be unregistered before then.
        dialup->UnRegisterNetConnectEvent(&sink);
      }
      // The order matters: release first, then wait for the threads to end, and only then close. A
      // thread still running when its library is unmapped would crash the process. The plugin and
      // interface pointers are not used after this.
      module.Release();
      EXPECT_TRUE(WaitForThreadCount(before)) << ThreadCount() << " threads, " << before << " before";
      EXPECT_EQ(module.Close(), 0);
    }
  }
}

// --real finds the modules by their tables: where ModemManager runs, its roles serve the
// SIM and network information ahead of the raw AT modem, with no port set at all.
TEST_F(MmModule, RealPicksModemManagerWhereItRuns) {
  const std::vector<std::string> env = {"NETCONNECT_MODEM_PORT=", "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"};
  const HostResult imsi = RunHost(NC_TEST_HOST, {"--real", "--json", "imsi"}, env);
  ASSERT_EQ(imsi.exitCode, 0) << imsi.out << imsi.err;
  // The closing quote is part of the search, so a longer number that merely starts with the IMSI
  // does not match.
  EXPECT_NE(imsi.out.find("\"imsi\":\"" + Mmcli("-i 0")["sim.properties.imsi"] + "\""), std::string::npos) << imsi.out;
  const HostResult listing = RunHost(NC_TEST_HOST, {"--real", "--json", "devices"}, env);
  EXPECT_NE(listing.out.find("\"backend\":\"ModemManagerDialUpPlugin\""), std::string::npos) << listing.out;
}

}  // namespace
}  // namespace netconnect::test
