// The plugin loaded as the host loads it: dlopen, entry points by name, and the
// host's lifecycle; plus the plugin object's own answers along the way.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/netconnect.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/session/host_session.h"
#include "platform/container/plugin_library.h"
#include "service/CNetConnectServiceImpl.h"
#include "tests/support/sim_platform.h"

namespace {

// Each test opens the plugin library afresh, creates the plugin through its entry points and
// checks the object's answers against CNetConnectFactory::m_pPlugin, read straight from the
// library the test is linked with. Both views agree because they share one set of process-wide
// pointers. Tests that need the service set a container first, then call Init, then query the
// interface. The HostSession tests take the same path through Start and Stop, including the cases
// where Start must refuse.
class PluginLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = netconnect::platform::PluginLibrary::Open(netconnect::test::PluginPath());
    // A fatal failure in SetUp keeps the test body from running, so the bodies use library without
    // checking it.
    ASSERT_TRUE(opened) << opened.Error();
    library = std::move(*opened);
  }
  void TearDown() override {
    // The plugin pointer is process-wide, so a plugin left behind would be handed to the next test
    // by CreatePlugin. Tests that have already released theirs are unaffected, since a release
    // without a plugin does nothing.
    library->ReleasePlugin();
    ReleasePlugin();
    netconnect::test::SimPlatform::Uninstall();
  }
  std::unique_ptr<netconnect::platform::PluginLibrary> library;
};

TEST_F(PluginLifecycle, EntryPointsAreFoundByPlainName) {
  EXPECT_NE(library->Symbol("CreatePlugin"), nullptr);
  EXPECT_NE(library->Symbol("ReleasePlugin"), nullptr);
  // This is the C++ mangled form of CreatePlugin(): 12 is the length of the name and v stands for
  // no parameters.
  EXPECT_EQ(library->Symbol("_Z12CreatePluginv"), nullptr) << "entry points must not be mangled";
}

TEST_F(PluginLifecycle, IdentityAnswers) {
  IBasePlugin* plugin = library->CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->GetCLSID(), "84CC0B43-5AEB-4de3-9FA1-98B97D73E13E");
  EXPECT_STREQ(plugin->GetPluginName(), "NetConnectPlugin");
  EXPECT_EQ(plugin->GetVersion(), 257);
  EXPECT_EQ(plugin->GetPluginType(), 1);
  EXPECT_TRUE(plugin->IsAllowRelease());
  EXPECT_EQ(plugin->GetLastError(), 0);
  plugin->Release();  // does nothing: ReleasePlugin ends the plugin
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, plugin);
}

TEST_F(PluginLifecycle, CreateIsIdempotentUntilReleased) {
  IBasePlugin* first = library->CreatePlugin();
  EXPECT_EQ(library->CreatePlugin(), first);
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, first);
  library->ReleasePlugin();
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, nullptr);
  IBasePlugin* second = library->CreatePlugin();
  ASSERT_NE(second, nullptr);
  // The factory pointer is checked instead of comparing second with first, because the allocator
  // may give the new object the old address.
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, second);
}

TEST_F(PluginLifecycle, ReleaseWithoutPluginDoesNothing) {
  ReleasePlugin();
  ReleasePlugin();
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, nullptr);
}

TEST_F(PluginLifecycle, QueryInterfaceBeforeInitLeavesEverythingAsItWas) {
  IBasePlugin* plugin = library->CreatePlugin();
  // The sentinel is only compared, never dereferenced. Being neither null nor a real object, it
  // tells an untouched out from a cleared one.
  auto* sentinel = reinterpret_cast<IBaseInterface*>(0x1234);
  IBaseInterface* out = sentinel;
  plugin->QueryInterface(7, &out);  // sets the last error to -1
  // The query for 7 was made only for its error code, so out is set again before the call under
  // test. The -1 it left must survive too: a query that reset the error would show 0 below.
  out = sentinel;
  EXPECT_FALSE(plugin->QueryInterface(NETCONNECT_SERVICE_INTERFACE_ID, &out));
  EXPECT_EQ(out, sentinel);
  EXPECT_EQ(plugin->GetLastError(), -1);
}

TEST_F(PluginLifecycle, UnknownInterfaceClearsOutAndSetsLastErrorUntilTheNextIdentityQuery) {
  netconnect::test::SimPlatform platform;
  IBasePlugin* plugin = library->CreatePlugin();
  plugin->SetPluginContainer(&platform.Container());
  ASSERT_TRUE(plugin->Init());
  auto* sentinel = reinterpret_cast<IBaseInterface*>(0x1234);
  for (int id : {0, 1, 16384, 16386, -16385}) {
    // Set anew for each id, so that a null from the previous round cannot pass for this round's
    // answer.
    IBaseInterface* out = sentinel;
    EXPECT_FALSE(plugin->QueryInterface(id, &out)) << id;
    EXPECT_EQ(out, nullptr) << id;
    EXPECT_EQ(plugin->GetLastError(), -1) << id;
  }
  // Called only for its side effect of resetting the last error to 0.
  plugin->GetCLSID();
  EXPECT_EQ(plugin->GetLastError(), 0);
  IBaseInterface* out = nullptr;
  // Puts the error back to -1, so the 0 after the next query shows that a successful query clears
  // it as well.
  plugin->QueryInterface(3, &out);
  ASSERT_TRUE(plugin->QueryInterface(NETCONNECT_SERVICE_INTERFACE_ID, &out));
  EXPECT_EQ(plugin->GetLastError(), 0);
  // The platform is a local and is gone before TearDown releases the plugin, so the service has to
  // unregister here, while the back-ends still exist.
  plugin->OnDestroy();
}

// Passing null is ignored, so it cannot be used to clear the container; destroying the plugin does
// that.
TEST_F(PluginLifecycle, NullContainerKeepsTheOneSetEarlier) {
  netconnect::test::SimPlatform platform;
  IBasePlugin* plugin = library->CreatePlugin();
  plugin->SetPluginContainer(&platform.Container());
  plugin->SetPluginContainer(nullptr);
  EXPECT_EQ(CNetConnectPlugin::GetPluginContainer(), &platform.Container());
}

TEST_F(PluginLifecycle, HostOrderRegistersServesAndUnregisters) {
  netconnect::test::SimPlatform platform;
  IBasePlugin* plugin = library->CreatePlugin();
  plugin->SetPluginContainer(&platform.Container());
  ASSERT_TRUE(plugin->Init());
  EXPECT_TRUE(plugin->Init()) << "a second Init answers true";
  // One service: four back-end registrations (WLAN twice) happened once, not twice.
  EXPECT_EQ(platform.Calls("wlan").size(), 2u);

  IBaseInterface* out = nullptr;
  ASSERT_TRUE(plugin->QueryInterface(NETCONNECT_SERVICE_INTERFACE_ID, &out));
  auto* service = static_cast<INetConnectService*>(out);
  char block[] = "opaque";
  EXPECT_TRUE(service->Connect(block, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  service->Release();  // does nothing: the plugin owns the service

  // Drops the calls logged by Init and Connect, so the exact comparison below sees only what
  // OnDestroy does.
  netconnect::test::SimPlatform::ClearCalls();
  plugin->OnDestroy();
  EXPECT_EQ(platform.Calls("devicemgr"), std::vector<std::string>{"UnRegisterDeviceMgrEvent(listener)"});
  plugin->OnDestroy();  // the second does nothing
  // The log was not cleared in between, so a size still at 1 means the second OnDestroy added no
  // call.
  EXPECT_EQ(platform.Calls("devicemgr").size(), 1u);

  library->ReleasePlugin();
  EXPECT_EQ(CNetConnectPlugin::GetPluginContainer(), nullptr) << "destroying the plugin clears the container";
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, nullptr);
}

TEST_F(PluginLifecycle, DestroyWithoutOnDestroyLeavesTheServiceRegistered) {
  netconnect::test::SimPlatform platform;
  IBasePlugin* plugin = library->CreatePlugin();
  plugin->SetPluginContainer(&platform.Container());
  ASSERT_TRUE(plugin->Init());
  IBaseInterface* out = nullptr;
  ASSERT_TRUE(plugin->QueryInterface(NETCONNECT_SERVICE_INTERFACE_ID, &out));
  // The cast to the implementation is needed because the interface's Release does nothing, while
  // the test must end and delete the object itself. It is taken before the plugin goes, as the
  // plugin is the only way to query it.
  auto* service = dynamic_cast<CNetConnectServiceImpl*>(static_cast<INetConnectService*>(out));
  ASSERT_NE(service, nullptr);
  netconnect::test::SimPlatform::ClearCalls();
  library->ReleasePlugin();
  EXPECT_TRUE(platform.Calls("dialup").empty()) << "no unregistration without OnDestroy";
  // The service outlives its plugin, as described; end it here so the test does not leak.
  platform.Install();
  // Destroying the plugin cleared the container, hence the new Install. Unregistering must come
  // before the delete, or the back-ends would keep a pointer to freed memory.
  service->OnDestroy();
  delete service;
}

TEST(HostSession, RunsTheWholeLifecycleThroughDlopen) {
  std::string error;
  netconnect::host::SessionOptions options{netconnect::test::PluginPath(), netconnect::test::SiblingDir(), {}};
  // The world is process-wide, so the default scenario is loaded before Start to replace what an
  // earlier test left there.
  netconnect::sim::World::Instance().Load({});
  auto session = netconnect::host::HostSession::Start(options, error);
  ASSERT_TRUE(session) << error;
  ASSERT_NE(session->Service(), nullptr);
  EXPECT_TRUE(session->Service()->IsReady(NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
  session->Stop();
  EXPECT_EQ(session->Service(), nullptr);
  EXPECT_EQ(CNetConnectFactory::m_pPlugin, nullptr);
}

TEST(HostSession, MissingPluginFileIsALoadFailure) {
  std::string error;
  netconnect::host::SessionOptions options{"/nonexistent/libNetConnectPlugin.so", netconnect::test::SiblingDir(), {}};
  // Start reports failure by a null session and puts the reason, with the path as given, into
  // error.
  EXPECT_FALSE(netconnect::host::HostSession::Start(options, error));
  EXPECT_NE(error.find("cannot load /nonexistent/libNetConnectPlugin.so"), std::string::npos) << error;
}

// One plugin per process: the host refuses a second copy of the library it links,
// which would hold process-wide pointers of its own, and takes any path to the same file.
TEST(HostSession, RefusesAnotherCopyOfTheLibraryItLinksButTakesAnyPathToIt) {
  namespace fs = std::filesystem;
  // mkdtemp writes the final name over the X characters, so this must be a writable array, and dir
  // can be read from it only afterwards.
  char pattern[] = "/tmp/nc-plugin-copy-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path copy = dir / "libNetConnectPlugin.so";
  const fs::path link = dir / "link-to-the-linked.so";
  fs::copy_file(netconnect::test::PluginPath(), copy);
  // The target is made canonical because a relative one would be resolved from the link's own
  // folder.
  fs::create_symlink(fs::canonical(netconnect::test::PluginPath()), link);
  struct Case {
    fs::path plugin;
    bool refused;
  };
  // The copy has the same bytes and is refused, while the link has another name and folder and is
  // accepted: what counts is which file the path leads to.
  for (const Case& c : {Case{copy, true}, Case{link, false}}) {
    SCOPED_TRACE(c.plugin.string());
    netconnect::sim::World::Instance().Load({});
    std::string error;
    netconnect::host::SessionOptions options{c.plugin.string(), netconnect::test::SiblingDir(), {}};
    auto session = netconnect::host::HostSession::Start(options, error);
    EXPECT_EQ(session == nullptr, c.refused) << error;
    if (c.refused) {
      EXPECT_NE(error.find("is another copy of the NetConnectPlugin library this host is linked with"),
                std::string::npos)
          << error;
    } else if (session) {
      // Ends this session's plugin before the folder holding the link is removed.
      session->Stop();
    }
  }
  fs::remove_all(dir);
}

}  // namespace
