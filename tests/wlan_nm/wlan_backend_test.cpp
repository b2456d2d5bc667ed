// The Wi-Fi back-end on the NetworkManager mock: its records beside nmcli's on the same
// bus, connect/disconnect/cancel and their outcomes as events, refusals and their
// GetLastError codes, NetworkManager leaving and coming back, and odd input.
#include <gtest/gtest.h>

#include <algorithm>

#include "backends/wlan_nm/wlan_facts.h"
#include "tests/backends/case_label.h"
#include "tests/wlan_nm/wlan_fixture.h"

namespace netconnect::test {
namespace {

using backends::WlanBackend;
// Drives a WlanBackend against a mocked NetworkManager and checks what a caller sees: record
// lists, return values, GetLastError codes and the lines a registered WlanSink collects. A typical
// test lays out devices, access points and connections on the mock, builds the back-end, registers
// a sink and then acts through the back-end or changes the mock under it. Connect returns before
// its outcome is known, so outcomes are awaited in the sink, not read straight after the call.
// Independent evidence comes from nmcli, asked on the same bus.
constexpr const char* kWireless = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";

// ---- our records beside nmcli's -------------------------------------------------------

struct NmcliCase {
  const char* label;
  std::function<void()> arrange;
  friend void PrintTo(const NmcliCase& c, std::ostream* os) { *os << c.label; }
};

// Turns nmcli's device word into the back-end's state code. A failed device counts as
// disconnected, and connecting is matched by its beginning because nmcli adds the phase, as in
// "connecting (prepare)".
int StateOfNmcliDevice(const std::string& text) {
  if (text == "connected") return backends::kWlanConnected;
  if (text == "disconnected" || text == "failed") return backends::kWlanDisconnected;
  if (text == "deactivating") return backends::kWlanDisconnecting;
  if (text.starts_with("connecting")) return backends::kWlanConnecting;
  return backends::kWlanUnavailable;  // unavailable, unmanaged, unknown
}

// Unlike a device, a connection has no unavailable state here, so a word not listed falls back to
// disconnected.
int StateOfNmcliConnection(const std::string& text) {
  if (text == "activated") return backends::kWlanConnected;
  if (text == "activating") return backends::kWlanConnecting;
  if (text == "deactivating") return backends::kWlanDisconnecting;
  return backends::kWlanDisconnected;
}

// The scenes are stored as functions because the table is built before any test runs, when there
// is no mock yet to receive the calls; the test body runs them.
const NmcliCase kNmcliCases[] = {
    {"idle device with open and secured networks and one saved",
     [] {
       const auto dev = WlanFixture::AddDevice("wlan0");
       WlanFixture::AddAccessPoint(dev, "ap_home", "HomeNet", 72);
       WlanFixture::AddAccessPoint(dev, "ap_cafe", "Cafe", 40, true);
       WlanFixture::AddAccessPoint(dev, "ap_open", "Library Guest", 15);
       WlanFixture::AddConnection(dev, "conn_home", "HomeNet");
     }},
    {"connected to a saved network",
     [] {
       const auto dev = WlanFixture::AddDevice("wlan0");
       const auto ap = WlanFixture::AddAccessPoint(dev, "ap_home", "HomeNet", 81);
       WlanFixture::AddAccessPoint(dev, "ap_cafe", "Cafe", 33, true);
       const auto conn = WlanFixture::AddConnection(dev, "conn_home", "HomeNet");
       // The 2 marks the active connection as activated; the next scene uses 1 for one that is
       // still activating.
       WlanFixture::AddActive(dev, conn, ap, "ac_home", 2);
     }},
    {"activating a saved network",
     [] {
       const auto dev = WlanFixture::AddDevice("wlp2s0", 70);
       const auto ap = WlanFixture::AddAccessPoint(dev, "ap_work", "Work", 55);
       const auto conn = WlanFixture::AddConnection(dev, "conn_work", "Work");
       WlanFixture::AddActive(dev, conn, ap, "ac_work", 1);
       // Sets the state once more after the active connection was added, so that the device stands
       // at 70 when the back-end is built, whatever that step did to it.
       WlanFixture::Mock("SetDeviceState", "su", dev.c_str(), 70U);
     }},
    {"device unavailable with nothing in sight", [] { WlanFixture::AddDevice("wlan1", 20); }},
    {"one network on two access points counts the stronger",
     [] {
       // Two access points share the name Mesh, so one record is expected, with signal 64 and not
       // 30.
       const auto dev = WlanFixture::AddDevice("wlan0");
       WlanFixture::AddAccessPoint(dev, "ap_a", "Mesh", 30);
       WlanFixture::AddAccessPoint(dev, "ap_b", "Mesh", 64);
     }},
    {"two devices",
     [] {
       const auto a = WlanFixture::AddDevice("wlan0");
       WlanFixture::AddDevice("wlan1", 20);
       WlanFixture::AddAccessPoint(a, "ap_x", "Xnet", 50);
     }},
};

// The fixture already brings in the test base class, so the parameter comes through
// WithParamInterface; TestWithParam would add that base a second time.
class AgreesWithNmcli : public WlanFixture, public ::testing::WithParamInterface<NmcliCase> {};

// Arranges one scene and compares in both directions: what nmcli lists must be among the
// back-end's records, and what the back-end lists must be known to nmcli. Checking one way only
// would let missing or invented records through.
TEST_P(AgreesWithNmcli, DevicesAndNetworksFieldByField) {
  GetParam().arrange();
  WlanBackend backend;
  const auto devices = DevicesOf(backend);
  const auto nmDevices = Nmcli("-t -f DEVICE,TYPE,STATE device");
  // If nmcli failed and the back-end also listed nothing, the sizes would agree at zero and the
  // loop would check nothing.
  ASSERT_FALSE(nmDevices.empty()) << "nmcli printed nothing on the private bus";
  ASSERT_EQ(devices.size(), nmDevices.size());
  for (std::size_t i = 0; i < devices.size(); ++i) {
    // Records are paired by index, so the back-end has to list devices in nmcli's order, not
    // merely the same set.
    const auto f = TerseFields(nmDevices[i]);
    ASSERT_EQ(f.size(), 3U) << nmDevices[i];
    EXPECT_EQ(devices[i].device, f[0]);
    EXPECT_EQ(f[1], "wifi");
    EXPECT_EQ(devices[i].deviceType, "wlan");
    EXPECT_EQ(devices[i].state, StateOfNmcliDevice(f[2])) << nmDevices[i];
    EXPECT_EQ(devices[i].type, NETCONNECT_DATA::CONNECT_TYPE_WLAN);
    const auto mac = Nmcli("-g GENERAL.HWADDR device show " + f[0]);
    ASSERT_EQ(mac.size(), 1U);
    // The hardware address contains colons itself, which terse output escapes, so it goes through
    // TerseFields before the comparison.
    EXPECT_EQ(devices[i].mac, TerseFields(mac[0])[0]);
  }

  const auto rows = StatusOf(backend);
  // Every network nmcli sees is one of our records, at its strongest access point's signal.
  std::map<std::string, int> strongest;
  std::map<std::string, bool> inUse;
  // nmcli prints one line per access point. With --rescan no it reports what is already known and
  // asks for no new scan.
  for (const auto& line : Nmcli("-t -f SSID,SIGNAL,ACTIVE device wifi list --rescan no")) {
    const auto f = TerseFields(line);
    ASSERT_EQ(f.size(), 3U) << line;
    // Missing entries start at 0 and false, so the lines of one network fold together: for Mesh
    // the value goes from 0 to 30 to 64, or straight to 64, depending on the order of the lines.
    // One line in use is enough to mark the whole network.
    strongest[f[0]] = std::max(strongest[f[0]], std::stoi(f[1]));
    inUse[f[0]] = inUse[f[0]] || f[2] == "yes";
  }
  for (const auto& [ssid, signal] : strongest) {
    const auto* row = RowNamed(rows, ssid);
    ASSERT_NE(row, nullptr) << ssid;
    EXPECT_EQ(row->signal, signal) << ssid;
    // Both sides are truth values, so this fails in either direction: a record shown as connected
    // that nmcli does not mark active, and an active network whose record is not connected.
    EXPECT_EQ(row->state == backends::kWlanConnected, inUse[ssid]) << ssid;
  }
  // Active connections first, in nmcli's state.
  const auto active = Nmcli("-t -f NAME,DEVICE,STATE connection show --active");
  // Keeps the index below within rows, and is no equality because rows also holds networks that
  // are merely in sight or saved.
  ASSERT_LE(active.size(), rows.size());
  for (std::size_t i = 0; i < active.size(); ++i) {
    const auto f = TerseFields(active[i]);
    ASSERT_EQ(f.size(), 3U) << active[i];
    EXPECT_EQ(rows[i].profile, f[0]);
    EXPECT_EQ(rows[i].device, f[1]);
    EXPECT_EQ(rows[i].state, StateOfNmcliConnection(f[2]));
  }
  // And nothing of ours that nmcli knows nothing of.
  const auto saved = Nmcli("-t -f NAME connection show");
  // A record may stand for a network in sight or for a saved connection out of sight. The saved
  // lines are compared unsplit, which works because one field was asked for and the names in the
  // scenes need no escaping.
  for (const auto& row : rows) {
    EXPECT_TRUE(strongest.count(row.profile) != 0 || std::find(saved.begin(), saved.end(), row.profile) != saved.end())
        << row.profile;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, AgreesWithNmcli, ::testing::ValuesIn(kNmcliCases), CaseLabel{});

// ---- requests and their outcomes --------------------------------------------------------

class WlanRequests : public WlanFixture {};

// Follows one connection through its whole life: saved, activated, disconnected, and then refused
// a second disconnect because nothing is active any more.
TEST_F(WlanRequests, ConnectActivatesTheSavedConnectionAndDisconnectEndsIt) {
  const auto dev = AddDevice("wlan0");
  AddAccessPoint(dev, "ap_home", "HomeNet", 72);
  AddConnection(dev, "conn_home", "HomeNet");
  WlanBackend backend;
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);
  auto name = Name("HomeNet");
  // True means only that the request was accepted; whether the network is connected is known when
  // the state line reaches the sink. Connect takes a writable pointer, hence data() on a non-const
  // string.
  ASSERT_TRUE(backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_EQ(backend.GetLastError(), backends::kWlanOk);
  // A state line reads name, device, state, signal: here 2 for connected and 72 as the access
  // point's strength.
  ASSERT_TRUE(sink.WaitFor("state HomeNet wlan0 2 72")) << testing::PrintToString(sink.Lines());
  // The device reports its own change as well, under its interface name in both places and with
  // signal 0.
  EXPECT_TRUE(sink.WaitFor("state wlan0 wlan0 2 0"));
  EXPECT_EQ(TerseFields(Nmcli("-t -f DEVICE,STATE device").at(0)).at(1), "connected");
  EXPECT_EQ(StatusOf(backend).at(0).state, backends::kWlanConnected);

  ASSERT_TRUE(backend.Disconnect(name.c_str()));
  ASSERT_TRUE(sink.WaitFor("state HomeNet wlan0 0 72")) << testing::PrintToString(sink.Lines());
  EXPECT_TRUE(sink.WaitFor("state wlan0 wlan0 0 0"));
  EXPECT_TRUE(Nmcli("-t connection show --active").empty());
  // The same call that succeeded above must now fail, with its own error code, since the
  // connection has already ended.
  EXPECT_FALSE(backend.Disconnect(name.c_str()));
  EXPECT_EQ(backend.GetLastError(), backends::kWlanNoSuchConnection);
  backend.UnRegisterNetConnectEvent(&sink);
}

// With no saved connection to activate, the back-end has to create one from the access point. That
// nmcli lists a single saved connection afterwards, of the right name and type, shows that it was
// really stored and stored once.
TEST_F(WlanRequests, AnOpenNetworkWithoutASavedConnectionIsAddedAndActivated) {
  const auto dev = AddDevice("wlan0");
  AddAccessPoint(dev, "ap_open", "Library Guest", 44);
  WlanBackend backend;
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);
  auto name = Name("Library Guest");
  ASSERT_TRUE(backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  ASSERT_TRUE(sink.WaitFor("state Library Guest wlan0 2 44")) << testing::PrintToString(sink.Lines());
  const auto saved = Nmcli("-t -f NAME,TYPE connection show");
  ASSERT_EQ(saved.size(), 1U);
  EXPECT_EQ(saved[0], "Library Guest:802-11-wireless");
  backend.UnRegisterNetConnectEvent(&sink);
}

struct Refusal {
  const char* label;
  const char* name;
  int error;
  friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.label; }
};

// The rows run against one common scene, built in the test: Cafe is secured and has no saved
// connection, Unplugged has one but its device is unavailable, and Nowhere exists neither in sight
// nor saved.
const Refusal kRefusals[] = {
    {"a network that needs a secret", "Cafe", backends::kWlanSecretNeeded},
    {"a name nothing carries", "Nowhere", backends::kWlanNoSuchConnection},
    {"an empty name", "", backends::kWlanBadParameter},
    {"a saved connection on an unavailable device", "Unplugged", backends::kWlanDeviceUnavailable},
};

class ConnectRefused : public WlanFixture, public ::testing::WithParamInterface<Refusal> {};

// By the time the back-end is built both devices are in state 20. Cafe must still be refused for
// its missing secret, so that reason comes before the state of the device, and an unknown name is
// reported as such and not as an unavailable device.
TEST_P(ConnectRefused, AtOnceWithItsReasonAndNothingAskedOfNetworkManager) {
  const auto dev = AddDevice("wlan0");
  AddAccessPoint(dev, "ap_cafe", "Cafe", 40, true);
  const auto off = AddDevice("wlan1", 20);
  AddAccessPoint(off, "ap_off", "Unplugged", 10);
  AddConnection(off, "conn_off", "Unplugged");
  // The saved connection is available only on the unavailable device.
  Update(dev, "org.freedesktop.NetworkManager.Device", "State", "u", 20U);
  WlanBackend backend;
  auto name = Name(GetParam().name);
  EXPECT_FALSE(backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_EQ(backend.GetLastError(), GetParam().error);
  EXPECT_NE(backends::WlanErrorText(GetParam().error), nullptr);
  EXPECT_TRUE(Nmcli("-t connection show --active").empty());
  // A null name must be caught before it is read, and gives the same code as the empty one.
  EXPECT_FALSE(backend.Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  EXPECT_EQ(backend.GetLastError(), backends::kWlanBadParameter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectRefused, ::testing::ValuesIn(kRefusals), CaseLabel{});

TEST_F(WlanRequests, NetworkManagerRefusingTheActivationArrivesAsAMessageAndInGetLastError) {
  const auto dev = AddDevice("wlan0");
  AddAccessPoint(dev, "ap_home", "HomeNet", 72);
  AddConnection(dev, "conn_home", "HomeNet");
  // From here on the mock answers an activation with a permission error. The request is still
  // well-formed, so the refusals made at once do not apply and Connect is expected to return true.
  ASSERT_EQ(Mock("SetActivationDenied", "b", 1), "");
  WlanBackend backend;
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);
  auto name = Name("HomeNet");
  ASSERT_TRUE(backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  ASSERT_TRUE(sink.WaitForSize(1));
  // The message joins the back-end's own text for the code with the bus error name in brackets, so
  // a change to either format shows here.
  EXPECT_EQ(sink.Lines().at(0), std::string("message connect HomeNet failed: ") +
                                    backends::WlanErrorText(backends::kWlanNotAuthorised) +
                                    " (org.freedesktop.NetworkManager.PermissionDenied)");
  // The code was set by the late answer, after Connect had returned true; it is therefore read
  // only once the message has arrived.
  EXPECT_EQ(backend.GetLastError(), backends::kWlanNotAuthorised);
  backend.UnRegisterNetConnectEvent(&sink);
}

// Sets up two devices side by side, Work still activating on wlan0 and HomeNet connected on wlan1,
// because CancelConnect takes no name and must pick out the right one by its state.
TEST_F(WlanRequests, CancelDeactivatesOnlyAnActivationInProgress) {
  const auto dev = AddDevice("wlan0", 50);
  const auto ap = AddAccessPoint(dev, "ap_work", "Work", 55);
  const auto other = AddDevice("wlan1");
  const auto otherAp = AddAccessPoint(other, "ap_home", "HomeNet", 70);
  const auto conn = AddConnection(dev, "conn_work", "Work");
  const auto home = AddConnection(other, "conn_home", "HomeNet");
  AddActive(dev, conn, ap, "ac_work", 1);
  AddActive(other, home, otherAp, "ac_home", 2);
  WlanBackend backend;
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);
  backend.CancelConnect();
  ASSERT_TRUE(sink.WaitFor("state Work wlan0 0 55")) << testing::PrintToString(sink.Lines());
  const auto rows = StatusOf(backend);
  // Checked for null first, since the next line reads through the pointer.
  ASSERT_NE(RowNamed(rows, "HomeNet"), nullptr);
  EXPECT_EQ(RowNamed(rows, "HomeNet")->state, backends::kWlanConnected);
  backend.UnRegisterNetConnectEvent(&sink);
}

// ---- events ---------------------------------------------------------------------------

class WlanEvents : public WlanFixture {};

// HomeNet is in use before the back-end starts and Cafe appears afterwards, so the test can tell
// news from what was there already, and a change in the active network's signal from one in a
// network merely seen.
TEST_F(WlanEvents, NetworksComingAndGoingAndTheActiveSignalAreTold) {
  const auto dev = AddDevice("wlan0");
  const auto ap = AddAccessPoint(dev, "ap_home", "HomeNet", 60);
  const auto conn = AddConnection(dev, "conn_home", "HomeNet");
  AddActive(dev, conn, ap, "ac_home", 2);
  WlanBackend backend;
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);

  const auto cafe = AddAccessPoint(dev, "ap_cafe", "Cafe", 40, true);
  ASSERT_TRUE(sink.WaitFor("message SSID appeared: Cafe")) << testing::PrintToString(sink.Lines());
  ASSERT_EQ(Update(ap, kAccessPointInterface, "Strength", "y", 35), "");
  // The drop from 60 to 35 comes as a full state line, with the state still 2 and only the signal
  // changed.
  ASSERT_TRUE(sink.WaitFor("state HomeNet wlan0 2 35")) << testing::PrintToString(sink.Lines());
  // A network not in use changing strength is no event.
  ASSERT_EQ(Update(cafe, kAccessPointInterface, "Strength", "y", 90), "");
  ASSERT_EQ(Mock("RemoveAccessPoint", "ss", dev.c_str(), cafe.c_str()), "");
  ASSERT_TRUE(sink.WaitFor("message SSID gone: Cafe"));
  // A network that goes out of sight is told as a message only; a state line with 0 for Cafe would
  // report the end of a connection that did not exist.
  for (const auto& line : sink.Lines()) EXPECT_EQ(line.find("Cafe wlan0 0"), std::string::npos) << line;
  EXPECT_EQ(sink.Seen("message SSID appeared: HomeNet"), 0U) << "what was there at the start is no news";
  backend.UnRegisterNetConnectEvent(&sink);
}

TEST_F(WlanEvents, NetworkManagerComingBackTellsOnlyWhatChangedMeanwhile) {
  // The whole scene is handed over with the restart and not added call by call, so the back-end
  // meets it as one finished picture.
  ASSERT_TRUE(RestartMock(R"({"scene": {"devices": [["wlan0", 100]],
      "access_points": [["wlan0", "ap_home", "HomeNet", 60, 0], ["wlan0", "ap_cafe", "Cafe", 40, 256]],
      "connections": [["wlan0", "conn_home", "HomeNet"]],
      "active": [["wlan0", "conn_home", "ap_home", "ac_home", 2]]}})"));
  WlanBackend backend;
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);
  // Makes sure that the back-end knows HomeNet as connected before the mock stops; without that
  // there would be no change to report later.
  ASSERT_EQ(StatusOf(backend).at(0).state, backends::kWlanConnected);

  ASSERT_TRUE(StopMock());
  ASSERT_TRUE(sink.WaitFor("message NetworkManager left the system bus"));
  // While the manager is away the list is null, not an empty list, and GetLastError tells the
  // reason.
  EXPECT_EQ(backend.GetDeviceList(), nullptr);
  EXPECT_EQ(backend.GetLastError(), backends::kWlanNoManager);
  EXPECT_FALSE(backend.IsReady());

  // It comes back knowing the same device and network, no longer connected, Cafe out of sight.
  ASSERT_TRUE(RestartMock(R"({"scene": {"devices": [["wlan0", 30]],
      "access_points": [["wlan0", "ap_home", "HomeNet", 60, 0]],
      "connections": [["wlan0", "conn_home", "HomeNet"]]}})"));
  // This is the last line expected, so once it is there the complete list can be compared below.
  ASSERT_TRUE(sink.WaitFor("message SSID gone: Cafe")) << testing::PrintToString(sink.Lines());
  EXPECT_TRUE(backend.IsReady());
  // Order counts: first the two messages about the bus, then the device, then its network, then
  // what has vanished. HomeNet is still in sight, so no line says that it appeared.
  const std::vector<std::string> told{"message NetworkManager left the system bus",
                                      "message NetworkManager is back on the system bus", "state wlan0 wlan0 0 0",
                                      "state HomeNet wlan0 0 60", "message SSID gone: Cafe"};
  EXPECT_EQ(sink.Lines(), told) << "each final change once, nothing unchanged told again";
  backend.UnRegisterNetConnectEvent(&sink);
}

// ---- bad input ------------------------------------------------------------------------

class WlanBadInput : public WlanFixture {};

// Uses 32 bytes, the longest an SSID can be, and checks that the escaped text is not only for
// display: given back to Connect, it must find the same network.
TEST_F(WlanBadInput, AnSsidOfArbitraryBytesShowsEscapedAndCanBeConnected) {
  const auto dev = AddDevice("wlan0");
  std::vector<std::uint8_t> ssid(32);
  // The cast wraps at 256, so the bytes scatter over the whole range. The first two are 0xe0 and
  // 0xe7, which is no valid UTF-8 sequence, so the name has to be escaped.
  for (std::size_t i = 0; i < ssid.size(); ++i) ssid[i] = static_cast<std::uint8_t>(0xe0 + i * 7);
  ssid[5] = 0;
  ssid[6] = '\\';
  sd_bus_message* m = nullptr;
  // The message is built by hand because the SSID contains a zero byte and has to travel as an
  // array with its length; passed as a string it would end there.
  ASSERT_GE(
      sd_bus_message_new_method_call(Client().Bus(), &m, kNmService, kNmPath, kMockInterface, "AddAccessPointBytes"),
      0);
  sd_bus_message_append(m, "ss", dev.c_str(), "ap_bytes");
  sd_bus_message_append_array(m, 'y', ssid.data(), ssid.size());
  sd_bus_message_append(m, "yu", 50, 0U);
  ASSERT_GE(sd_bus_call(Client().Bus(), m, 0, nullptr, nullptr), 0);
  // The message belongs to the caller, also after a successful call, and has to be released here.
  sd_bus_message_unref(m);

  WlanBackend backend;
  const auto rows = StatusOf(backend);
  ASSERT_EQ(rows.size(), 1U);
  const std::string& text = rows[0].profile;
  // Printable ASCII only: bytes from 0x80 up fail this whether char is signed or not, and so do
  // control characters.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << text;
  EXPECT_NE(text.find("\\x00"), std::string::npos);
  EXPECT_NE(text.find("\\x5c"), std::string::npos);
  auto name = Name(text);
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);
  ASSERT_TRUE(backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  ASSERT_TRUE(sink.WaitFor("state " + text + " wlan0 2 50")) << testing::PrintToString(sink.Lines());
  backend.UnRegisterNetConnectEvent(&sink);
}

TEST_F(WlanBadInput, WrongTypedPropertiesReadAsMissingNotAsACrash) {
  const auto dev = AddDevice("wlan0");
  const auto ap = AddAccessPoint(dev, "ap_home", "HomeNet", 60);
  const auto odd = AddDevice("odd0");
  // Puts text where the back-end expects a byte; the record must stay in the list with signal 0
  // instead of being dropped.
  ASSERT_EQ(Update(ap, kAccessPointInterface, "Strength", "s", "strong"), "");
  // A number in place of the interface name takes away what the device is listed by, so odd0 has
  // to be missing from the list while wlan0 stays.
  ASSERT_EQ(Update(odd, "org.freedesktop.NetworkManager.Device", "Interface", "u", 7U), "");
  ASSERT_EQ(Update(dev, kWireless, "AccessPoints", "s", "/not/a/list"), "");
  ASSERT_EQ(Update(dev, kWireless, "AccessPoints", "ao", 1, ap.c_str()), "");
  WlanBackend backend;
  ASSERT_TRUE(Eventually([&] { return StatusOf(backend).size() == 1; }));
  EXPECT_EQ(StatusOf(backend)[0].signal, 0);
  const auto devices = DevicesOf(backend);
  ASSERT_EQ(devices.size(), 1U) << "a device without a textual interface name is left out";
  EXPECT_EQ(devices[0].device, "wlan0");
}

// Adds the access points in one call while the back-end is already listening, so that a flood of
// changes reaches it at once and lost or doubled messages show in the count.
TEST_F(WlanBadInput, AThousandAccessPointsAreListedAndToldOnce) {
  const auto dev = AddDevice("wlan0");
  WlanBackend backend;
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);
  ASSERT_EQ(Mock("AddAccessPoints", "ssu", dev.c_str(), "net", 1000U), "");
  ASSERT_TRUE(sink.WaitForSize(1000)) << sink.Size();
  ASSERT_TRUE(Eventually([&] { return StatusOf(backend).size() == 1000; }));
  const auto rows = StatusOf(backend);
  // With a strict comparison this asks that the signal does not rise from one record to the next;
  // equal signals may stand in any order.
  EXPECT_TRUE(
      std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.signal > b.signal; }));
  EXPECT_EQ(sink.Seen("message SSID appeared: net999"), 1U);
  // The wait above ends as soon as 1000 lines are there; this later look catches extra ones that
  // came in while the list was read.
  EXPECT_EQ(sink.Size(), 1000U) << "one message per network, no state for networks merely seen";
  backend.UnRegisterNetConnectEvent(&sink);
}

// Takes the manager away while an activation is still unanswered. The waiting request must end
// with an error and a message, and must not stay open until the 30 seconds of the delayed answer
// are over.
TEST_F(WlanBadInput, NetworkManagerVanishingMidCallLeavesAClearErrorAndNothingHanging) {
  const auto dev = AddDevice("wlan0");
  AddAccessPoint(dev, "ap_home", "HomeNet", 72);
  AddConnection(dev, "conn_home", "HomeNet");
  // An activation that takes its time, as one waiting for polkit does.
  ASSERT_EQ(Client().Call(kNmService, kNmPath, kMockInterface, "AddMethod", "sssss", "org.freedesktop.NetworkManager",
                          "ActivateConnection", "ooo", "o", "__import__('time').sleep(30)"),
            "");
  WlanBackend backend;
  WlanSink sink;
  backend.RegisterNetConnectEvent(&sink);
  auto name = Name("HomeNet");
  ASSERT_TRUE(backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_WLAN));
  // Leaves time for the activation to reach the mock, so that it stops during the call and not
  // before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(StopMock());
  ASSERT_TRUE(sink.WaitFor("message NetworkManager left the system bus"));
  // Compares only the beginning of the line, as the reason after it is free to vary, and looks
  // through all lines because its place relative to the bus message is not fixed.
  ASSERT_TRUE(Eventually([&] {
    for (const auto& l : sink.Lines()) {
      if (l.starts_with("message connect HomeNet failed: ")) return true;
    }
    return false;
  })) << testing::PrintToString(sink.Lines());
  EXPECT_EQ(backend.GetLastError(), backends::kWlanNoManager);
  backend.UnRegisterNetConnectEvent(&sink);
}

// Uses a bus of its own on which no NetworkManager runs, unlike the tests above, where one was
// there first and then left.
TEST(WlanWithoutNetworkManager, EveryCallAnswersAtOnceWithNoManager) {
  PrivateBus bus;
  ASSERT_TRUE(bus.Running());
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  // Copied into a string because setenv may overwrite or free the memory that getenv pointed to.
  const std::string saved = old ? old : "";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
  {
    // The inner block ends the back-end's life before the old bus address is put back, so it sees
    // the private bus from beginning to end.
    WlanBackend backend;
    EXPECT_EQ(backend.GetDeviceList(), nullptr);
    EXPECT_EQ(backend.GetLastError(), backends::kWlanNoManager);
    EXPECT_EQ(backend.GetConnectStatus(), nullptr);
    auto name = netconnect::FromUtf8("HomeNet");
    EXPECT_FALSE(backend.Connect(name.data(), NETCONNECT_DATA::CONNECT_TYPE_WLAN));
    EXPECT_EQ(backend.GetLastError(), backends::kWlanNoManager);
    EXPECT_FALSE(backend.IsReady());
  }
  if (old) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
}  // namespace netconnect::test
