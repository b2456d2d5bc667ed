/*
 * Flattens ModemManager's objects into one MmView, then derives status and device rows, error
 * codes and events from it. ViewOf alone reads the object maps; the other functions work on
 * finished views and share no mutable state. A missing property becomes empty text or zero there,
 * and the later rules decide what that means. EventsBetween compares two views and builds its rows
 * from StatusOf, so both follow the same state and profile rules.
 */
#include "backends/modem_mm/mm_view.h"

#include <netconnect/netconnect_types.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "backends/dbus/object_cache.h"
#include "backends/modem_mm/mm_facts.h"

namespace netconnect::backends {

namespace {

using dbus::Objects;
using dbus::Value;

constexpr int kDialupType = NETCONNECT_DATA::CONNECT_TYPE_DIALUP;

std::string Text(const Value* v) { return v ? v->String().value_or("") : ""; }
std::uint64_t Number(const Value* v) { return v ? v->Unsigned().value_or(0) : 0; }

const char* StateName(std::int64_t state) {
  static constexpr std::array<const char*, 13> kNames = {
      "failed",  "unknown",   "initializing", "locked",        "disabled",   "disabling", "enabling",
      "enabled", "searching", "registered",   "disconnecting", "connecting", "connected"};
  // States start at -1, hence the shift by one: state 8 reads kNames[9], "registered". The range
  // test must come before the cast, as a stray value would index past the array.
  return state >= -1 && state <= 11 ? kNames[static_cast<std::size_t>(state + 1)] : "unknown";
}

const char* RegistrationName(std::uint64_t r) {
  if (mm::RegisteredHome(r)) return "home";
  if (mm::RegisteredRoaming(r)) return "roaming";
  if (r == mm::kRegistrationSearching) return "searching";
  if (r == 3) return "denied";
  return "idle";
}

}  // namespace

MmView ViewOf(const Objects& modems, const Objects& extra) {
  MmView view;
  // Objects without the modem interface are skipped; the first match in the map's own order is the
  // modem for the whole view.
  const auto first =
      std::find_if(modems.begin(), modems.end(), [](const auto& o) { return o.second.count(mm::kModem); });
  if (first == modems.end()) return view;
  const std::string& path = first->first;
  const auto modem = [&](const char* name) { return dbus::FindProperty(modems, path, mm::kModem, name); };
  const auto gpp = [&](const char* name) { return dbus::FindProperty(modems, path, mm::kModem3gpp, name); };
  view.modem = true;
  view.path = path;
  const Value* state = modem("State");
  view.state = state ? state->Signed().value_or(0) : 0;
  view.lock = Number(modem("UnlockRequired"));
  view.manufacturer = Text(modem("Manufacturer"));
  view.model = Text(modem("Model"));
  view.equipmentId = Text(modem("EquipmentIdentifier"));
  view.port = Text(modem("PrimaryPort"));
  view.technologies = Number(modem("AccessTechnologies"));
  // SignalQuality is a structure whose first item is the percentage. It is capped at 100 before
  // narrowing to int, and a missing or empty value leaves the signal at 0.
  if (const Value* quality = modem("SignalQuality"); quality && quality->Items() && !quality->Items()->empty())
    view.signal = static_cast<int>(std::min<std::uint64_t>(quality->Items()->front().Unsigned().value_or(0), 100));
  view.registration = Number(gpp("RegistrationState"));
  view.operatorCode = Text(gpp("OperatorCode"));
  view.operatorName = Text(gpp("OperatorName"));
  const Value* sim = modem("Sim");
  // D-Bus writes "no object" as the path "/". A missing property is folded into the same value, so
  // later tests need only one comparison.
  view.simPath = sim ? sim->Path().value_or("/") : "/";
  if (view.simPath != "/") view.imsi = Text(dbus::FindProperty(extra, view.simPath, mm::kSim, "Imsi"));
  if (const Value* bearers = modem("Bearers")) {
    for (const std::string& bearer : bearers->Paths()) {
      const Value* connected = dbus::FindProperty(extra, bearer, mm::kBearer, "Connected");
      const Value* properties = dbus::FindProperty(extra, bearer, mm::kBearer, "Properties");
      const Value* apn = properties ? properties->Find("apn") : nullptr;
      // Bearers can exist without being connected, so only a connected one gives its APN. If
      // several are, the last one listed that has an APN wins.
      if (connected && connected->Bool().value_or(false) && apn) view.apn = apn->String().value_or("");
    }
  }
  return view;
}

int DialupStateOf(const MmView& view) {
  if (!view.modem) return kDialupIdle;
  if (view.state == mm::kConnected) return kDialupConnected;
  // Enabling ranks below kEnabled, so it has to be caught here, before the next test would call it
  // idle.
  if (view.state == mm::kEnabling || view.state == mm::kSearching || view.state == mm::kConnecting)
    return kDialupSearching;
  // Keeps a leftover registration from counting: a disabled modem that still reads "home" answers
  // idle.
  if (view.state < mm::kEnabled) return kDialupIdle;
  if (mm::RegisteredHome(view.registration)) return kDialupHome;
  if (mm::RegisteredRoaming(view.registration)) return kDialupRoaming;
  if (view.registration == mm::kRegistrationSearching) return kDialupSearching;
  return kDialupIdle;
}

StatusRow StatusOf(const MmView& view) {
  std::string profile = !view.operatorName.empty() ? view.operatorName : view.operatorCode;
  if (profile.empty()) profile = view.apn;
  return {profile, view.port, DialupStateOf(view), kDialupType, view.signal};
}

std::string TechnologyName(std::uint64_t technologies) {
  // MMModemAccessTechnology bits, newest first.
  static constexpr std::array<std::pair<std::uint64_t, const char*>, 15> kNames = {{
      {1u << 15, "5gnr"},
      {1u << 17, "lte-nb-iot"},
      {1u << 16, "lte-cat-m"},
      {1u << 14, "lte"},
      {1u << 9, "hspa-plus"},
      {1u << 8, "hspa"},
      {1u << 7, "hsupa"},
      {1u << 6, "hsdpa"},
      {1u << 5, "umts"},
      {1u << 13, "evdob"},
      {1u << 12, "evdoa"},
      {1u << 11, "evdo0"},
      {1u << 10, "1xrtt"},
      {1u << 4, "edge"},
      {1u << 3, "gprs"},
  }};
  // The first hit wins, so the table's order is the priority: a mask with bits 14 and 5 set gives
  // "lte", not "umts".
  for (const auto& [bit, name] : kNames) {
    if (technologies & bit) return name;
  }
  if (technologies & ((1u << 1) | (1u << 2))) return "gsm";
  return {};
}

DeviceRow DeviceOf(const MmView& view) {
  std::string name = view.manufacturer;
  // The space goes in only between two non-empty parts, so a modem without a manufacturer is named
  // by its model alone.
  if (!view.model.empty()) name += (name.empty() ? "" : " ") + view.model;
  const std::string technology = TechnologyName(view.technologies);
  return {name, technology.empty() ? "wwan" : "wwan/" + technology, view.equipmentId, DialupStateOf(view), kDialupType};
}

bool IsOperatorCode(const std::string& code) {
  return (code.size() == 5 || code.size() == 6) &&
         std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Tests run from the most basic cause to the most specific, and the first that applies is
// answered. The lock comes before the IMSI because a locked SIM may not show one: locked with an
// empty IMSI gives kMmSimLocked, not kMmNoValue. An unknown lock does not count as locked.
int SimError(const MmView& view) {
  if (!view.modem) return kMmNoModem;
  if (view.state == mm::kLocked || (view.lock != mm::kLockNone && view.lock != mm::kLockUnknown)) return kMmSimLocked;
  if (view.simPath == "/") return kMmNoSim;
  if (view.imsi.empty()) return kMmNoValue;
  return kMmOk;
}

// Unlike SimError, this never looks at the SIM path. A registered modem whose operator code is
// still empty gives kMmNoValue.
int NetworkError(const MmView& view) {
  if (!view.modem) return kMmNoModem;
  if (view.state == mm::kLocked || (view.lock != mm::kLockNone && view.lock != mm::kLockUnknown)) return kMmSimLocked;
  if (!mm::RegisteredHome(view.registration) && !mm::RegisteredRoaming(view.registration)) return kMmNotRegistered;
  if (!IsOperatorCode(view.operatorCode)) return kMmNoValue;
  return kMmOk;
}

std::vector<MmEvent> EventsBetween(const MmView& before, const MmView& after) {
  std::vector<MmEvent> events;
  const auto message = [&](std::string text) { events.push_back({MmEvent::Kind::Message, {}, std::move(text)}); };
  if (before.modem && !after.modem) {
    message("modem gone: " + before.path);
    // The new view is empty by now, so the row is taken from the old one: it keeps the profile and
    // port the sink was told before, with state and signal reset.
    StatusRow idle = StatusOf(before);
    idle.state = kDialupIdle;
    idle.signal = 0;
    events.push_back({MmEvent::Kind::State, idle, {}});
    return events;
  }
  if (!after.modem) return events;
  if (!before.modem) message("modem present: " + after.path);
  // A view without a modem has an empty simPath rather than "/", so without the last condition a
  // new modem with no SIM would be told as a removal.
  if (before.simPath != "/" && after.simPath == "/" && before.modem) message("SIM removed");
  if (before.state != after.state) message(std::string("modem state: ") + StateName(after.state));
  if (before.registration != after.registration)
    message(std::string("registration: ") + RegistrationName(after.registration));
  if (before.operatorCode != after.operatorCode || before.operatorName != after.operatorName)
    message("operator: " + after.operatorName + " (" + after.operatorCode + ")");
  const StatusRow old = StatusOf(before), now = StatusOf(after);
  // A modem that has just appeared gets its row even if it is idle and equal to an empty view's
  // row. Otherwise only these four fields matter; a change in technologies alone tells the sinks
  // nothing.
  if (!before.modem || old.profile != now.profile || old.device != now.device || old.state != now.state ||
      old.signal != now.signal)
    events.push_back({MmEvent::Kind::State, now, {}});
  return events;
}

}  // namespace netconnect::backends
