// The bus thread against a private bus and the NetworkManager mock: the copy it keeps
// of the daemon's objects, how it follows changes, the daemon and the bus going away
// and coming back, replies to queued calls, and the thread ending with the client.
#include "backends/dbus/bus_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "tests/backends/thread_count.h"
#include "tests/dbus/bus_fixture.h"

namespace netconnect::test {
namespace {

using backends::dbus::BusClient;
using backends::dbus::Change;
using backends::dbus::FindProperty;
using backends::dbus::MethodCall;
using backends::dbus::Objects;
using backends::dbus::Presence;
using backends::dbus::Reply;
using backends::dbus::Value;

// Runs a BusClient against a mocked daemon and checks what its thread learns, reports and answers.
// Followed records the changes handed to it under a lock, while the test thread waits for a kind
// of change or polls the copy for a property. Most tests wait for the client to settle first, then
// act on the mock over a separate connection, so the client hears of it only through the bus. The
// tests without the fixture set the bus address themselves, and must do so before they construct
// the client.
constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
constexpr const char* kAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";
// An upper bound only: waits end as soon as their condition holds, so its length costs time just
// when something fails.
constexpr auto kLimit = std::chrono::seconds(10);

// The objects used here, such as /org/freedesktop/NetworkManager/Devices/late0, lie below this
// root.
backends::dbus::Watch NmWatch() { return {kNmService, "/org/freedesktop", {}}; }

// A client whose changes are written down, with a bounded wait for a condition on them.
class Followed {
 public:
  Followed() : m_client(NmWatch(), [this](const Change& c, const backends::dbus::ObjectCache&) { Add(c); }) {}
  BusClient& Client() { return m_client; }
  // Looks at everything recorded since the last Forget, so a change that came before the call
  // counts too. The condition runs with m_mutex held and must not call back into WaitFor or
  // Forget, which would deadlock.
  bool WaitFor(const std::function<bool(const std::vector<Change>&)>& seen) {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, kLimit, [&] { return seen(m_changes); });
  }
  // An empty path matches a change on any path, as the waits for Lost and Synced need.
  bool WaitForKind(Change::Kind kind, const std::string& path = {}) {
    return WaitFor([&](const std::vector<Change>& all) {
      for (const auto& c : all) {
        if (c.kind == kind && (path.empty() || c.path == path)) return true;
      }
      return false;
    });
  }
  // Needed before waiting for a kind that may already be recorded: the Synced of the first start
  // would otherwise satisfy a wait meant for the one after a restart.
  void Forget() {
    std::lock_guard lock(m_mutex);
    m_changes.clear();
  }
  // The property now, read from the copy.
  std::optional<Value> Property(const std::string& path, const char* interface, const char* name) {
    // The value is copied out inside Read, because the found pointer refers into the objects and
    // must not be used after it.
    return m_client.Cache().Read([&](const Objects& objects) -> std::optional<Value> {
      const Value* v = FindProperty(objects, path, interface, name);
      return v ? std::optional<Value>(*v) : std::nullopt;
    });
  }
  // Polls the copy rather than waiting for a change, since the wanted value may already be there
  // and no further change need come. An absent property is never passed to the condition.
  bool WaitForProperty(const std::string& path, const char* interface, const char* name,
                       const std::function<bool(const Value&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    for (;;) {
      if (auto v = Property(path, interface, name); v && wanted(*v)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  void Add(const Change& c) {
    std::lock_guard lock(m_mutex);
    // Keeps its own copy, as the reference is only good for the length of this call.
    m_changes.push_back(c);
    m_arrived.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<Change> m_changes;
  // Declared last so that the mutex, condition variable and list exist before the client can
  // report a change, and are destroyed only after the client has gone. Moving it up would break
  // both.
  BusClient m_client;
};

class BusClientTest : public MockBusFixture {
 protected:
  // Adds a Wi-Fi device through the mock; its object path.
  static std::string AddDevice(const char* name) {
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns nothing.
    // The 30 becomes the device's State.
    EXPECT_EQ(Mock("AddWiFiDevice", "ssi", name, name, 30), "");
    return Client().LastString();
  }
};

TEST_F(BusClientTest, LearnsTheObjectsPresentWhenItStarts) {
  const std::string device = AddDevice("fill0");
  // The device already exists when the client is built, so it must come from the first fill and
  // not from a signal about a new object.
  Followed followed;
  ASSERT_EQ(followed.Client().WaitUntilSettled(kLimit), Presence::Present);
  EXPECT_EQ(followed.Property(device, kDevice, "Interface")->String(), "fill0");
  EXPECT_EQ(followed.Property(device, kDevice, "State")->Unsigned(), 30U);
  EXPECT_TRUE(followed.Property(kNmPath, "org.freedesktop.NetworkManager", "Version"));
}

TEST_F(BusClientTest, FollowsPropertyChangesAndObjectsComingAndGoing) {
  const std::string device = AddDevice("follow0");
  Followed followed;
  ASSERT_EQ(followed.Client().WaitUntilSettled(kLimit), Presence::Present);

  ASSERT_EQ(Mock("SetDeviceDisconnected", "s", device.c_str()), "");
  EXPECT_TRUE(followed.WaitForProperty(device, kDevice, "State", [](const Value& v) { return v.Unsigned() == 30U; }));
  // The device was added with State 30, so reaching 100 needs a real update of the copy.
  ASSERT_EQ(Mock("SetDeviceActive", "ss", device.c_str(), "/"), "");
  EXPECT_TRUE(followed.WaitForProperty(device, kDevice, "State", [](const Value& v) { return v.Unsigned() == 100U; }));
  EXPECT_TRUE(followed.WaitForKind(Change::Kind::PropertiesChanged, device));

  ASSERT_EQ(Mock("AddAccessPoint", "ssssuuuyu", device.c_str(), "follow_ap", "Home", "00:11:22:33:44:55", 2U, 2412U,
                 54000U, 61, 0U),
            "");
  const std::string ap = Client().LastString();
  // The copy may lag behind the mock's answer, so the object's arrival is awaited before its
  // properties are read.
  ASSERT_TRUE(followed.WaitForKind(Change::Kind::Added, ap));
  const auto ssid = followed.Property(ap, kAccessPoint, "Ssid");
  ASSERT_TRUE(ssid && ssid->ByteArray());
  // The network name is compared as raw bytes, because the property is a byte array and not a
  // string.
  EXPECT_EQ(*ssid->ByteArray(), (Value::Bytes{'H', 'o', 'm', 'e'}));
  EXPECT_EQ(followed.Property(ap, kAccessPoint, "Strength")->Unsigned(), 61U);

  ASSERT_EQ(Mock("RemoveAccessPoint", "ss", device.c_str(), ap.c_str()), "");
  ASSERT_TRUE(followed.WaitForKind(Change::Kind::Removed, ap));
  // Once the removal has been reported, the object's properties must be gone from the copy as
  // well.
  EXPECT_FALSE(followed.Property(ap, kAccessPoint, "Strength"));
}

TEST_F(BusClientTest, AWrongTypedPropertyReadsAbsentAndMalformedSignalsAreIgnored) {
  const std::string device = AddDevice("odd0");
  Followed followed;
  ASSERT_EQ(followed.Client().WaitUntilSettled(kLimit), Presence::Present);
  // A PropertiesChanged of the wrong shape, then one with a wrong-typed State.
  ASSERT_EQ(Client().Call(kNmService, device.c_str(), kMockInterface, "EmitSignal", "sssav",
                          "org.freedesktop.DBus.Properties", "PropertiesChanged", "su", 2, "s", kDevice, "u", 5U),
            "");
  // Well formed, but State is now a string. Both signals come from the same sender and arrive in
  // order, so seeing this one proves the client got past the malformed one.
  ASSERT_EQ(Client().Call(kNmService, device.c_str(), kMockInterface, "UpdateProperties", "sa{sv}", kDevice, 1, "State",
                          "s", "activated"),
            "");
  ASSERT_TRUE(
      followed.WaitForProperty(device, kDevice, "State", [](const Value& v) { return v.String().has_value(); }));
  // The accessor for another type yields nothing instead of converting, and the device's other
  // properties stay as they were.
  EXPECT_FALSE(followed.Property(device, kDevice, "State")->Unsigned());
  EXPECT_EQ(followed.Property(device, kDevice, "Interface")->String(), "odd0");
  EXPECT_EQ(followed.Client().CurrentPresence(), Presence::Present);
}

TEST_F(BusClientTest, QueuedCallsAreAnsweredOnTheBusThreadWithValuesOrTheDaemonsError) {
  // Gives GetDevices at least one path to return.
  AddDevice("call0");
  Followed followed;
  ASSERT_EQ(followed.Client().WaitUntilSettled(kLimit), Presence::Present);
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<Reply> replies;
  bool onBusThread = true;
  for (const char* member : {"GetDevices", "NoSuchMethod"}) {
    followed.Client().Queue(MethodCall{kNmPath,
                                       "org.freedesktop.NetworkManager",
                                       member,
                                       {},
                                       [&](const Reply& r) {
                                         std::lock_guard lock(mutex);
                                         // Starts true and turns false for good as soon as one
                                         // answer arrives on another thread.
                                         onBusThread = onBusThread && followed.Client().OnBusThread();
                                         replies.push_back(r);
                                         answered.notify_all();
                                       },
                                       {}});
  }
  std::unique_lock lock(mutex);
  // Waits for both answers. The checks below take the first as that of GetDevices, so they rely on
  // answers arriving in the order the calls were queued. The lock stays held while they read the
  // list.
  ASSERT_TRUE(answered.wait_for(lock, kLimit, [&] { return replies.size() == 2; }));
  EXPECT_TRUE(onBusThread);
  ASSERT_TRUE(replies[0].Ok());
  ASSERT_EQ(replies[0].values.size(), 1U);
  EXPECT_FALSE(replies[0].values[0].Paths().empty());
  EXPECT_FALSE(replies[1].Ok());
  EXPECT_FALSE(replies[1].errorName.empty());
}

TEST_F(BusClientTest, ACallWaitsForItsAnswerAsLongAsItsOwnTimeoutSays) {
  // The body given to the mock sleeps for one second, which lies between the two timeouts tried
  // below.
  ASSERT_EQ(Mock("AddMethod", "sssss", "org.freedesktop.NetworkManager", "Slowly", "", "", "time.sleep(1)"), "");
  Followed followed;
  ASSERT_EQ(followed.Client().WaitUntilSettled(kLimit), Presence::Present);
  // 200 ms runs out before the answer. 8000 ms leaves room for it even if the first sleep is still
  // going on, and stays below kLimit, so the call's own timeout decides and not the test's.
  for (const auto timeout : {std::chrono::milliseconds(200), std::chrono::milliseconds(8000)}) {
    SCOPED_TRACE(timeout.count());
    std::promise<Reply> answered;
    MethodCall call{
        kNmPath, "org.freedesktop.NetworkManager", "Slowly", {}, [&](const Reply& r) { answered.set_value(r); }, {}};
    call.timeout = timeout;
    followed.Client().Queue(std::move(call));
    // The future may be taken after queueing: a value set earlier is kept in the promise's shared
    // state.
    auto reply = answered.get_future();
    ASSERT_EQ(reply.wait_for(kLimit), std::future_status::ready);
    const Reply r = reply.get();
    if (timeout < std::chrono::seconds(1)) {
      EXPECT_EQ(r.errorName, "org.freedesktop.DBus.Error.NoReply") << r.errorMessage;
    } else {
      EXPECT_TRUE(r.Ok()) << r.errorName << ": " << r.errorMessage;
    }
  }
}

TEST_F(BusClientTest, TheDaemonLeavingEmptiesTheCopyAndItsReturnFillsItAgain) {
  Followed followed;
  ASSERT_EQ(followed.Client().WaitUntilSettled(kLimit), Presence::Present);
  ASSERT_TRUE(StopMock());
  ASSERT_TRUE(followed.WaitForKind(Change::Kind::Lost));
  EXPECT_EQ(followed.Client().CurrentPresence(), Presence::Absent);
  // The copy must already be empty once the loss has been reported, so no property of the departed
  // daemon can still be read.
  EXPECT_TRUE(followed.Client().Cache().Read([](const Objects& o) { return o.empty(); }));

  // Drops the Synced from the first start, so the wait below can only be met by the daemon's
  // return.
  followed.Forget();
  ASSERT_TRUE(RestartMock());
  ASSERT_TRUE(followed.WaitForKind(Change::Kind::Synced));
  EXPECT_EQ(followed.Client().CurrentPresence(), Presence::Present);
  EXPECT_TRUE(followed.Property(kNmPath, "org.freedesktop.NetworkManager", "Version"));
  // A device added after the return shows that signals are followed again, beyond the one-time
  // refill.
  const std::string device = AddDevice("back0");
  EXPECT_TRUE(followed.WaitForKind(Change::Kind::Added, device));
}

TEST_F(BusClientTest, TheBusGoingAwayIsALossAndTheClientReconnectsWhenItIsBack) {
  Followed followed;
  ASSERT_EQ(followed.Client().WaitUntilSettled(kLimit), Presence::Present);
  Bus().Stop();
  ASSERT_TRUE(followed.WaitForKind(Change::Kind::Lost));
  // The daemon may be seen leaving the bus just before the bus itself goes.
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (followed.Client().CurrentPresence() != Presence::NoBus && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(followed.Client().CurrentPresence(), Presence::NoBus);
  // A call without a bus fails at once, on the bus thread.
  std::promise<Reply> failed;
  // Reaching the handler matters as much as the failure: a call dropped silently would leave the
  // future unset until the limit.
  followed.Client().Queue(
      {kNmPath, "org.freedesktop.NetworkManager", "GetDevices", {}, [&](const Reply& r) { failed.set_value(r); }, {}});
  auto reply = failed.get_future();
  ASSERT_EQ(reply.wait_for(kLimit), std::future_status::ready);
  EXPECT_FALSE(reply.get().Ok());

  followed.Forget();
  ASSERT_TRUE(Bus().Start());
  // The test's own connection was to the stopped bus too and is renewed here. The client under
  // test gets no such help and must find the new bus by itself.
  ReconnectClient();
  ASSERT_TRUE(RestartMock());
  ASSERT_TRUE(followed.WaitForKind(Change::Kind::Synced));
  EXPECT_EQ(followed.Client().CurrentPresence(), Presence::Present);
}

TEST_F(BusClientTest, ThreadEndsWithTheClientEvenWithCallsOutstanding) {
  // Taken before any client exists. With three rounds, a thread left behind by each would add up
  // to three above this count.
  const std::size_t before = BaselineThreadCount();
  for (int round = 0; round < 3; ++round) {
    BusClient client(NmWatch(), {});
    client.WaitUntilSettled(kLimit);
    // Queued without waiting for answers, so the client is destroyed at the end of the round with
    // calls probably still open.
    for (int i = 0; i < 50; ++i) client.Queue({kNmPath, "org.freedesktop.NetworkManager", "GetDevices", {}, {}, {}});
  }
  EXPECT_TRUE(WaitForThreadCount(before));
}

TEST_F(BusClientTest, ACallWrittenBeforeTheClientEndsStillReachesTheDaemon) {
  {
    BusClient client(NmWatch(), {});
    ASSERT_EQ(client.WaitUntilSettled(kLimit), Presence::Present);
    // The client is destroyed right after this call, so the device can exist later only if the
    // message left before the connection closed.
    client.QueueWritten({kNmPath,
                         kMockInterface,
                         "AddWiFiDevice",
                         [](sd_bus_message* m) { return sd_bus_message_append(m, "ssi", "late0", "late0", 30); },
                         {},
                         {}},
                        kLimit);
  }
  // The client is gone; what it wrote was not lost with it.
  sd_bus_error error{};
  sd_bus_message* reply = nullptr;
  // Asks over the test's own connection, which does not depend on the ended client. A negative
  // result means that the device is not there, so the call was lost.
  ASSERT_GE(sd_bus_get_property(Client().Bus(), kNmService, "/org/freedesktop/NetworkManager/Devices/late0",
                                "org.freedesktop.NetworkManager.Device", "Interface", &error, &reply, "s"),
            0)
      << (error.message ? error.message : "");
  // The caller owns the reply and the error's contents and has to release both.
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
}

TEST(BusClientWithoutBus, NoBusIsSettledAtOnceAndCallsFail) {
  // Run apart from the fixture's bus: a socket nobody listens on.
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  // Copied because the pointer from getenv may stop being valid once setenv changes the variable.
  const std::string saved = old ? old : "";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/nc-no-bus", 1);
  {
    BusClient client(NmWatch(), {});
    // Having no bus counts as a settled state, so the wait ends with NoBus instead of running into
    // its limit.
    EXPECT_EQ(client.WaitUntilSettled(kLimit), Presence::NoBus);
    std::promise<Reply> failed;
    client.Queue({kNmPath,
                  "org.freedesktop.NetworkManager",
                  "GetDevices",
                  {},
                  [&](const Reply& r) { failed.set_value(r); },
                  {}});
    auto reply = failed.get_future();
    ASSERT_EQ(reply.wait_for(kLimit), std::future_status::ready);
    EXPECT_FALSE(reply.get().Ok());
  }
  if (old) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
}

TEST(BusClientRefused, APolicyThatDeniesTheDaemonIsRefusedNotAbsent) {
  // The extra policy line forbids sending to the daemon's name, though the daemon can still own
  // that name on the bus.
  PrivateBus bus("    <deny send_destination=\"org.freedesktop.NetworkManager\"/>\n");
  ASSERT_TRUE(bus.Running());
  TestClient test(bus.Address());
  Child mock = StartMock(bus, "networkmanager");
  // Without this wait the client might start before the name has an owner and settle on Absent,
  // which is the very state to be told apart here.
  ASSERT_TRUE(test.WaitForOwner(kNmService, true));
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string saved = old ? old : "";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
  {
    BusClient client(NmWatch(), {});
    EXPECT_EQ(client.WaitUntilSettled(kLimit), Presence::Refused);
    // With its calls refused, the client has nothing to fill the copy from, so it must stay empty.
    EXPECT_TRUE(client.Cache().Read([](const Objects& o) { return o.empty(); }));
  }
  if (old) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
}  // namespace netconnect::test
