// The rules that turn ModemManager's modem, SIM and bearer objects into records, errors
// and events, on hand-made copies of those objects.
#include "backends/modem_mm/mm_view.h"

#include <gtest/gtest.h>

#include "backends/modem_mm/mm_facts.h"

namespace netconnect::backends {
namespace {

using dbus::ObjectPath;
using dbus::Objects;
using dbus::Value;

// Builds ModemManager's objects by hand as maps of path, interface and property, and checks what
// the view rules make of them, with no daemon or bus. ViewOf joins two maps, the modems and the
// extra SIM and bearer objects, into one MmView. The state, error and record functions then read
// that view, and EventsBetween compares two of them. ModemObjects and SimObjects supply a sound
// modem, which the tests bend one property at a time or replace.
constexpr const char* kModemPath = "/org/freedesktop/ModemManager1/Modem/0";
// The link between the two maps: the modem's Sim property holds this path, and the SIM object is
// stored under it.
constexpr const char* kSimPath = "/org/freedesktop/ModemManager1/SIM/0";

// One row of the rule table: the modem's properties first, then the three results expected from
// them. The rows are filled by position, so a new field has to go into every row.
struct ModemCase {
  const char* name;
  std::int64_t state;
  std::uint64_t lock, registration;
  std::string code, imsi;
  // False makes the modem's Sim property "/", the D-Bus way to name no object.
  bool sim;
  int dialupState, simError, networkError;
};

Objects ModemObjects(const ModemCase& c) {
  Objects modems;
  auto& modem = modems[kModemPath];
  // The value types count as much as the values: a signed State, unsigned lock and registration,
  // an object path for Sim, and an array of level and flag for the signal. A property of another
  // type reads as missing, as MalformedPropertiesReadAsMissing shows. Bit 14 of AccessTechnologies
  // is what the record test reads back as "wwan/lte".
  modem[mm::kModem] = {{"State", Value(c.state)},
                       {"UnlockRequired", Value(c.lock)},
                       {"Manufacturer", Value(std::string("Peer Systems"))},
                       {"Model", Value(std::string("PM-1"))},
                       {"EquipmentIdentifier", Value(std::string("356938035643809"))},
                       {"PrimaryPort", Value(std::string("ttyUSB2"))},
                       {"AccessTechnologies", Value(std::uint64_t{1u << 14})},
                       {"SignalQuality", Value(Value::Array{Value(std::uint64_t{64}), Value(true)})},
                       {"Sim", Value(ObjectPath{c.sim ? kSimPath : "/"})}};
  modem[mm::kModem3gpp] = {{"RegistrationState", Value(c.registration)},
                           {"OperatorCode", Value(c.code)},
                           {"OperatorName", Value(std::string("Alpha Mobile"))}};
  return modems;
}

// The SIM object is there even in the no_sim case, where the modem's path does not lead to it.
Objects SimObjects(const std::string& imsi) {
  Objects extra;
  extra[kSimPath][mm::kSim] = {{"Imsi", Value(imsi)}};
  return extra;
}

class ModemRules : public ::testing::TestWithParam<ModemCase> {};

// The state is checked three times because the status and device records carry it too, and they
// must agree with DialupStateOf.
TEST_P(ModemRules, StateAndErrorsFollowModemSimAndRegistration) {
  const ModemCase& c = GetParam();
  const MmView view = ViewOf(ModemObjects(c), SimObjects(c.imsi));
  EXPECT_EQ(DialupStateOf(view), c.dialupState);
  EXPECT_EQ(SimError(view), c.simError);
  EXPECT_EQ(NetworkError(view), c.networkError);
  EXPECT_EQ(StatusOf(view).state, c.dialupState);
  EXPECT_EQ(DeviceOf(view).state, c.dialupState);
}

constexpr std::uint64_t kPin = 2;
const std::string kImsi = "262011234567890";

// Registration 1 and 6 count as home, 5 as roaming and 2 as searching, but the modem's own state
// goes first: connected with registration 5 stays connected, and a disabled modem is idle though
// registered. An operator code must be five or six digits, so "2620" and "262O1", with a letter O,
// give kMmNoValue. A SIM that is present without an IMSI gives kMmNoValue too, unless the lock
// explains it. Row names become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemRules,
    ::testing::Values(
        ModemCase{"home", mm::kRegistered, mm::kLockNone, 1, "26201", kImsi, true, kDialupHome, kMmOk, kMmOk},
        ModemCase{"roaming", mm::kRegistered, mm::kLockNone, 5, "20801", kImsi, true, kDialupRoaming, kMmOk, kMmOk},
        ModemCase{"home_sms_only", mm::kRegistered, mm::kLockNone, 6, "26201", kImsi, true, kDialupHome, kMmOk, kMmOk},
        ModemCase{"six_digit_code", mm::kRegistered, mm::kLockNone, 1, "310410", kImsi, true, kDialupHome, kMmOk,
                  kMmOk},
        ModemCase{"four_digit_code", mm::kRegistered, mm::kLockNone, 1, "2620", kImsi, true, kDialupHome, kMmOk,
                  kMmNoValue},
        ModemCase{"code_not_digits", mm::kRegistered, mm::kLockNone, 1, "262O1", kImsi, true, kDialupHome, kMmOk,
                  kMmNoValue},
        ModemCase{"searching", mm::kSearching, mm::kLockNone, 2, "", kImsi, true, kDialupSearching, kMmOk,
                  kMmNotRegistered},
        ModemCase{"not_registered", mm::kEnabled, mm::kLockNone, 0, "", kImsi, true, kDialupIdle, kMmOk,
                  kMmNotRegistered},
        ModemCase{"connecting", mm::kConnecting, mm::kLockNone, 1, "26201", kImsi, true, kDialupSearching, kMmOk,
                  kMmOk},
        ModemCase{"connected", mm::kConnected, mm::kLockNone, 5, "26201", kImsi, true, kDialupConnected, kMmOk, kMmOk},
        ModemCase{"failed", mm::kFailed, mm::kLockUnknown, 0, "", "", true, kDialupIdle, kMmNoValue, kMmNotRegistered},
        ModemCase{"sim_locked", mm::kLocked, kPin, 0, "", "", true, kDialupIdle, kMmSimLocked, kMmSimLocked},
        ModemCase{"no_sim", mm::kEnabled, mm::kLockNone, 0, "", "", false, kDialupIdle, kMmNoSim, kMmNotRegistered},
        ModemCase{"registered_but_disabled", mm::kDisabled, mm::kLockNone, 1, "26201", kImsi, true, kDialupIdle, kMmOk,
                  kMmOk}),
    [](const auto& param) { return std::string(param.param.name); });

// Without a modem both errors must say so, ahead of the missing SIM or registration that an empty
// view would also show.
TEST(ModemView, NoModemAnswersNoModemEverywhere) {
  const MmView view = ViewOf({}, {});
  EXPECT_FALSE(view.modem);
  EXPECT_EQ(SimError(view), kMmNoModem);
  EXPECT_EQ(NetworkError(view), kMmNoModem);
}

// Shows where each field comes from: the device name is manufacturer and model joined by a space,
// mac carries the equipment identifier, and the signal is the first element of its pair.
TEST(ModemView, RecordsCarryOperatorPortSignalAndDeviceIdentity) {
  const ModemCase c{"home", mm::kRegistered, mm::kLockNone, 1, "26201", kImsi, true, kDialupHome, kMmOk, kMmOk};
  const MmView view = ViewOf(ModemObjects(c), SimObjects(kImsi));
  EXPECT_EQ(view.imsi, kImsi);
  const StatusRow status = StatusOf(view);
  EXPECT_EQ(status.profile, "Alpha Mobile");
  EXPECT_EQ(status.device, "ttyUSB2");
  EXPECT_EQ(status.signal, 64);
  const DeviceRow device = DeviceOf(view);
  EXPECT_EQ(device.device, "Peer Systems PM-1");
  EXPECT_EQ(device.deviceType, "wwan/lte");
  EXPECT_EQ(device.mac, "356938035643809");
}

// Each property is present but of the wrong type: a text State, a bare number for the signal, a
// plain string for the Sim path. They fall back to 0, 0 and "/", so the SIM object is not reached
// although it exists. RegistrationState is left out altogether, which reads as not registered.
TEST(ModemView, MalformedPropertiesReadAsMissing) {
  Objects modems;
  modems[kModemPath][mm::kModem] = {{"State", Value(std::string("registered"))},
                                    {"SignalQuality", Value(std::uint64_t{70})},
                                    {"Sim", Value(std::string(kSimPath))}};
  modems[kModemPath][mm::kModem3gpp] = {{"OperatorCode", Value(std::uint64_t{26201})}};
  const MmView view = ViewOf(modems, SimObjects(kImsi));
  EXPECT_TRUE(view.modem);
  EXPECT_EQ(view.state, 0);
  EXPECT_EQ(view.signal, 0);
  EXPECT_EQ(view.simPath, "/");
  EXPECT_EQ(NetworkError(view), kMmNotRegistered);
}

// Runs the fallback from its far end: with neither name nor code the APN is used, and once the
// code is added it wins although the bearer is still connected.
TEST(ModemView, ProfileFallsBackToCodeThenConnectedBearerApn) {
  ModemCase c{"connected", mm::kConnected, mm::kLockNone, 1, "", kImsi, true, kDialupConnected, kMmOk, kMmOk};
  Objects modems = ModemObjects(c);
  // ModemObjects always fills in a name, so it has to be blanked here for the fallback to begin.
  modems[kModemPath][mm::kModem3gpp]["OperatorName"] = Value(std::string());
  const std::string bearer = "/org/freedesktop/ModemManager1/Bearer/0";
  // The bearer is found by its path: the modem lists it here, and the object itself goes into the
  // extra map under the same key.
  modems[kModemPath][mm::kModem]["Bearers"] = Value(Value::Array{Value(ObjectPath{bearer})});
  Objects extra = SimObjects(kImsi);
  extra[bearer][mm::kBearer] = {
      {"Connected", Value(true)},
      {"Properties", Value(Value::Dict{{Value(std::string("apn")), Value(std::string("internet.example"))}})}};
  EXPECT_EQ(StatusOf(ViewOf(modems, extra)).profile, "internet.example");
  modems[kModemPath][mm::kModem3gpp]["OperatorCode"] = Value(std::string("26201"));
  EXPECT_EQ(StatusOf(ViewOf(modems, extra)).profile, "26201");
}

TEST(ModemEvents, EachChangeIsToldOnceAndNothingUnchanged) {
  const ModemCase home{"home", mm::kRegistered, mm::kLockNone, 1, "26201", kImsi, true, kDialupHome, 0, 0};
  ModemCase roaming = home;
  roaming.registration = 5;
  roaming.code = "20801";
  const MmView before = ViewOf(ModemObjects(home), SimObjects(kImsi));
  const MmView after = ViewOf(ModemObjects(roaming), SimObjects(kImsi));
  // Comparing a view with itself must tell nothing, or a refresh without changes would repeat old
  // news.
  EXPECT_TRUE(EventsBetween(before, before).empty());
  const auto events = EventsBetween(before, after);
  std::vector<std::string> texts;
  // Two things change, registration from 1 to 5 and the code from 26201 to 20801. Each has its own
  // message, but together they give a single state event, which already carries the roaming row.
  // The operator is told again although its name is the same, because its code differs.
  int states = 0;
  for (const auto& e : events) {
    if (e.kind == MmEvent::Kind::Message) texts.push_back(e.text);
    if (e.kind == MmEvent::Kind::State) {
      ++states;
      EXPECT_EQ(e.row.state, kDialupRoaming);
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"registration: roaming", "operator: Alpha Mobile (20801)"}));
  EXPECT_EQ(states, 1);
}

TEST(ModemEvents, ModemGoneTellsIdleAndSimRemovalIsTold) {
  const ModemCase home{"home", mm::kRegistered, mm::kLockNone, 1, "26201", kImsi, true, kDialupHome, 0, 0};
  const MmView before = ViewOf(ModemObjects(home), SimObjects(kImsi));
  // A default view stands for no modem. The message names the path of the modem that was there,
  // and the idle row after it keeps a listener from holding on to the home state.
  const auto gone = EventsBetween(before, MmView{});
  // Exactly two events, so nothing is told separately about the lost SIM or operator; the check
  // also guards the indexing below.
  ASSERT_EQ(gone.size(), 2U);
  EXPECT_EQ(gone[0].text, std::string("modem gone: ") + kModemPath);
  EXPECT_EQ(gone[1].row.state, kDialupIdle);
  ModemCase noSim = home;
  // The modem stays and only its SIM goes: the path becomes "/" and no SIM object is given. The
  // removal must be the first event told.
  noSim.sim = false;
  const auto removed = EventsBetween(before, ViewOf(ModemObjects(noSim), {}));
  ASSERT_FALSE(removed.empty());
  EXPECT_EQ(removed[0].text, "SIM removed");
}

}  // namespace
}  // namespace netconnect::backends
