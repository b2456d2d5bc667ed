/*
 * Runs plugin and service operations against the simulated siblings and folds what they did into
 * one line of text per run. The row helpers turn records into text, Guard turns an exception into
 * text, and Journal, Released and SinkCounts read the state of the simulated world. Walk and
 * HandleWalk are written once and instantiated through StatusKind and DeviceKind for the two sorts
 * of set. The event drivers pass through Event, which resets the globals its callbacks write to.
 * Journal and sink counts belong to the whole process, so a driver's text is meaningful only when
 * the world was fresh at its start.
 */
#include "tests/faults/fault_drivers.h"

#include <gtest/gtest.h>
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/logic/CNetConnectLogic.h>
#include <netconnect/netconnect.h>

#include <cstring>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/siblings/sim_backend.h"

namespace netconnect::test::faults {

namespace {

constexpr int kMaxSteps = 8;  // more than any walk of the baseline needs: a loop shows as a cut walk

// A text as a row reads it: null, '' for empty, #N for one longer than any baseline text.
std::string Show(const unsigned short* text, std::size_t bound = std::string_view::npos) {
  if (text == nullptr) return "null";
  std::size_t n = 0;
  while (n < bound && text[n] != 0) ++n;
  // This comes before the empty check and applies to fixed fields: when no zero is found within
  // the bound, the scan has stopped at the end of the array. With the default bound the scan ends
  // only at a zero.
  if (n == bound) return "unterminated";
  if (n == 0) return "''";
  // Up to eight units are shown as they are, so "Lost" stays readable while a text of 1000 units
  // becomes "#1000".
  if (n > 8) return "#" + std::to_string(n);
  return netconnect::ToUtf8(netconnect::Utf16String(text, n));
}

// Taking the array by reference lets N be deduced, so the scan cannot leave the field even when
// its terminator is missing.
template <std::size_t N>
std::string ShowField(const unsigned short (&field)[N]) {
  return Show(field, N);
}

std::string Bool(bool value) { return value ? "true" : "false"; }

// Runs `f` and gives its answer, or the exception that came out of it.
std::string Guard(const std::function<std::string()>& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    return std::string("throw:") + e.what();
  } catch (...) {
    // A thrown object that does not derive from std::exception has no what() to quote.
    return "throw:?";
  }
}

// Each getter has its own Guard, so one that throws spoils its own column and the other four still
// show their values.
std::string StatusRow(INetConnectStatus& s) {
  return Guard([&] { return Show(s.GetProfileName()); }) + "," + Guard([&] { return Show(s.GetDeviceName()); }) + "," +
         Guard([&] { return std::to_string(s.GetConnectState()); }) + "," +
         Guard([&] { return std::to_string(s.GetConnectType()); }) + "," +
         Guard([&] { return std::to_string(s.GetSignalStrength()); });
}

std::string DeviceRow(INetConnectDeviceList& d) {
  return Guard([&] { return Show(d.GetDeviceName()); }) + "," + Guard([&] { return Show(d.GetDeviceType()); }) + "," +
         Guard([&] { return std::to_string(d.GetConnectState()); }) + "," +
         Guard([&] { return std::to_string(d.GetConnectType()); }) + "," + Guard([&] { return Show(d.GetMac()); });
}

// The columns have the same order as in StatusRow, so a record read through the handle table can
// be compared with one read through the getters.
std::string FlatRow(const _ST_NETCONNECT_STATUS& r) {
  return ShowField(r.szProfileName) + "," + ShowField(r.szDeviceName) + "," + std::to_string(r.nConnectState) + "," +
         std::to_string(r.nConnectType) + "," + std::to_string(r.nSignalStrength);
}

std::string FlatRow(const _ST_NETCONNECT_DEVICE& r) {
  return ShowField(r.szDeviceName) + "," + ShowField(r.szDeviceType) + "," + std::to_string(r.nConnectState) + "," +
         std::to_string(r.nConnectType) + "," + ShowField(r.szMac);
}

// The journal since the driver began, as "sibling:op" with "!" for a call that threw,
// keeping the calls `keep` accepts.
std::string Journal(const std::function<bool(const netconnect::sim::Call&)>& keep, bool withOp = true) {
  std::string out;
  for (const auto& call : netconnect::sim::World::Instance().Journal()) {
    if (!keep(call)) continue;
    if (!out.empty()) out += ",";
    // With the operation an entry reads "wlan:status.Release"; without it just "wlan". The "!" is
    // added in both forms.
    out += call.sibling + (withOp ? ":" + call.op : "") + (call.result == "throw" ? "!" : "");
  }
  return out;
}

// Which back-end sets of a kind ("status" or "devices") were released, in order.
std::string Released(const std::string& kind) {
  // The journal names these calls "status.Release" and "devices.Release", so the kName of each
  // kind has to match that prefix exactly.
  const std::string op = kind + ".Release";
  return Journal([&](const netconnect::sim::Call& c) { return c.op == op; }, false);
}

// `answer`, then every sibling call made since the driver began.
std::string WithCalls(const std::string& answer) {
  // The answer arrives as an argument, so the operation has already run by the time the journal is
  // read here.
  const std::string calls = Journal([](const netconnect::sim::Call&) { return true; });
  return calls.empty() ? answer : answer + " " + calls;
}

// The order is always dialup, wlan, ndis, so a count is identified by its position; "?" stands for
// a back-end that was not found.
std::string SinkCounts() {
  std::string out;
  for (const char* name : {"dialup", "wlan", "ndis"}) {
    if (!out.empty()) out += ",";
    const netconnect::sim::SimBackend* backend = netconnect::sim::FindBackend(name);
    out += backend ? std::to_string(backend->SinkCount()) : "?";
  }
  return out;
}

// The two merged kinds seen through what a walk needs of them.
struct StatusKind {
  using Set = INetConnectStatus;
  using Record = _ST_NETCONNECT_STATUS;
  // The handle kind and Record must belong together, because HandleWalk passes this kind along
  // with a buffer of that record type.
  static constexpr auto kHandle = NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS;
  static constexpr const char* kName = "status";
  static Set* Merged(CNetConnectServiceImpl& service) { return service.GetConnectStatus(); }
  static Set* Own(INetConnectBase& backend) { return backend.GetConnectStatus(); }
  static std::string Row(Set& set) { return StatusRow(set); }
};

struct DeviceKind {
  using Set = INetConnectDeviceList;
  using Record = _ST_NETCONNECT_DEVICE;
  static constexpr auto kHandle = NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE;
  static constexpr const char* kName = "devices";
  static Set* Merged(CNetConnectServiceImpl& service) { return service.GetDeviceList(); }
  static Set* Own(INetConnectBase& backend) { return backend.GetDeviceList(); }
  static std::string Row(Set& set) { return DeviceRow(set); }
};

// MoveFirst, then each record's getters and MoveNext while the move answered true;
// after the walk, the getters once more; then Release.
template <typename Kind>
std::string Walk(Env& env) {
  typename Kind::Set* set = Kind::Merged(*env.service);
  // Even without a merged set, the back-end sets released on the way are reported, which shows
  // whether a failed merge gave back what it had obtained.
  if (set == nullptr) return "null rel=" + Released(Kind::kName);
  std::string out;
  bool more = set->MoveFirst();
  for (int step = 0; more && step < kMaxSteps; ++step) {
    out += Kind::Row(*set) + " ";
    more = set->MoveNext();
  }
  // An empty set skips the loop and gives just this part, so the bar separates records from what
  // the getters answer when there is no current one.
  out += "| " + Kind::Row(*set);
  // Release has to precede the call to Released below, or the releases it triggers would be
  // missing from the text.
  set->Release();
  return out + " rel=" + Released(Kind::kName);
}

// One handle walk over `set` as a caller of the table does it, ending with CloseHandle
// whatever happened. After a result other than 1 the buffer is checked: 2 must leave
// it all zero, 0, 3 and 4 untouched.
template <typename Kind>
std::string HandleWalk(CNetConnectServiceImpl& service, typename Kind::Set* set) {
  if (set == nullptr) return "null rel=" + Released(Kind::kName);
  void* handle = set;
  // The kind is handed over here together with the pointer; CloseHandle later receives the pointer
  // alone.
  service.SaveHandle(handle, Kind::kHandle);
  // A refused init is noted but does not end the walk, so the text also shows what EnumNextHandle
  // answers afterwards.
  std::string out = service.EnumInitHandle(handle, Kind::kHandle) ? "" : "init=false ";
  for (int step = 0; step < kMaxSteps; ++step) {
    typename Kind::Record record;
    // The pattern differs from zero, so a cleared buffer can be told from an untouched one. It is
    // written again at each step, so nothing from the previous record remains.
    std::memset(&record, 0xA5, sizeof record);
    int result = 0;
    try {
      result = service.EnumNextHandle(handle, Kind::kHandle, &record);
    } catch (const std::exception& e) {
      out += std::string("throw:") + e.what() + " ";
      // Leaves only the loop, so the handle is still closed below.
      break;
    }
    if (result == ENUM_NEXT_OK) {
      out += "1:" + FlatRow(record) + " ";
      continue;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    const unsigned char expected = result == ENUM_NEXT_EMPTY ? 0 : 0xA5;
    bool same = true;
    // The comparison covers the whole object, padding included, so a record counts as cleared only
    // if all its bytes are zero, not just its fields.
    for (std::size_t i = 0; i < sizeof record; ++i) same = same && bytes[i] == expected;
    out += std::to_string(result) + (same ? "" : "(buffer changed)") + " ";
    break;
  }
  // Guarded so that a throwing close still leaves the list of released sets in the text.
  out += "close=" + Guard([&] { return Bool(service.CloseHandle(handle)); });
  return out + " rel=" + Released(Kind::kName);
}

// Nothing here calls Release on the merged set. That is left to CloseHandle, and the "rel=" part
// shows whether it happened.
template <typename Kind>
std::string MergedHandleWalk(Env& env) {
  return HandleWalk<Kind>(*env.service, Kind::Merged(*env.service));
}

template <typename Kind>
std::string RawHandleWalk(Env& env) {
  INetConnectBase* wlan = CNetConnectLogic::GetIWLANServiceInterface();
  if (wlan == nullptr) return "no wlan";
  typename Kind::Set* set = nullptr;
  // Guard returns text and the pointer is needed afterwards, so the exception is caught by hand
  // here.
  try {
    set = Kind::Own(*wlan);
  } catch (const std::exception& e) {
    return std::string("own set: throw:") + e.what();
  }
  return HandleWalk<Kind>(*env.service, set);
}

NETCONNECT_DATA::_EN_CONNECT_TYPE Type(int type) { return static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(type); }

// Static storage keeps the block valid after the call that received it has returned.
char g_block[8] = "param";

// The type is a template argument because a DriverFn receives nothing but the Env; each value
// gives a separate function whose address fits the table.
template <int T>
std::string ConnectAs(Env& env) {
  return WithCalls(Bool(env.service->Connect(g_block, Type(T))));
}

template <int T>
std::string DisconnectAs(Env& env) {
  // The string needs a name of its own so that the pointer from c_str() stays valid through the
  // call below.
  const auto name = netconnect::ToUtf16(u"Home");
  return WithCalls(Bool(env.service->Disconnect(name.c_str(), Type(T))));
}

template <int T>
std::string CancelAs(Env& env) {
  // The answer is kept before cancelling, and the journal is read after both calls, so the text
  // holds the connect's result and the sibling calls of connect and cancel together.
  const bool result = env.service->Connect(g_block, Type(T));
  env.service->CancelConnect();
  return WithCalls(Bool(result));
}

std::string IsReadyDialUp(Env& env) { return WithCalls(Bool(env.service->IsReady(Type(0)))); }

std::string PluginLifecycle(Env& env) {
  testing::internal::CaptureStdout();
  std::string out;
  IBasePlugin* plugin = CreatePlugin();
  if (plugin == nullptr) {
    // gtest allows one stdout capture at a time, so this early return has to end the one started
    // above or the next capture would abort.
    testing::internal::GetCapturedStdout();
    return "CreatePlugin=null";
  }
  plugin->SetPluginContainer(env.Container());
  out += "init=" + Bool(plugin->Init());
  IBaseInterface* service = nullptr;
  out += " query=" + Bool(plugin->QueryInterface(NETCONNECT_SERVICE_INTERFACE_ID, &service) && service != nullptr);
  // Taken before the teardown. The prefix test keeps the two directions apart, since
  // "UnRegister..." does not begin with "Register".
  const std::string registered =
      Journal([](const netconnect::sim::Call& c) { return c.op.rfind("Register", 0) == 0; }, false);
  const std::string sinks = SinkCounts();
  plugin->OnDestroy();
  ReleasePlugin();
  // Read after ReleasePlugin so that output written during the teardown is included; only its
  // first line goes into the text.
  const std::string said = testing::internal::GetCapturedStdout();
  out += " reg=" + registered + " sinks=" + sinks;
  out += " unreg=" + Journal([](const netconnect::sim::Call& c) { return c.op.rfind("UnRegister", 0) == 0; }, false);
  out += " sinks=" + SinkCounts();
  if (!said.empty()) out += " said=" + said.substr(0, said.find('\n'));
  // Both static pointers must be null again after the teardown; if either is still set, "
  // left-set" is appended.
  out +=
      CNetConnectFactory::m_pPlugin == nullptr && CNetConnectPlugin::GetPluginContainer() == nullptr ? "" : " left-set";
  return out;
}

// Does nothing on purpose: the round trip looks only at the answers and the sink counts.
class QuietListener final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus* /*status*/) override {}
  void OnConnectMessage(const unsigned short* /*text*/) override {}
};

std::string ListenerRoundTrip(Env& env) {
  // Outlives the back-ends: a registration a fault leaves behind never dangles.
  static QuietListener listener;
  std::string out = "reg=" + Bool(env.service->RegisterNetConnectEvent(&listener));
  // Read between the two calls, so the text shows the counts with the listener registered and
  // again after its removal.
  out += " " + SinkCounts();
  out += " unreg=" + Bool(env.service->UnRegisterNetConnectEvent(&listener));
  return out + " " + SinkCounts();
}

// What the recording callback heard, in order.
std::vector<std::string> g_heard;

// The code decides what data points to: one status record for a state, a UTF-16 text for a
// message. Both are turned into strings at once, so g_heard keeps no pointer into the caller's
// data.
bool Hear(int code, void* data) {
  if (code == NETCONNECT_EVENT_STATE) {
    g_heard.push_back("cb:" + FlatRow(*static_cast<const _ST_NETCONNECT_STATUS*>(data)));
  } else if (code == NETCONNECT_EVENT_MESSAGE) {
    g_heard.push_back("msg:" + Show(static_cast<const unsigned short*>(data)));
  } else {
    g_heard.push_back("code " + std::to_string(code));
  }
  return true;
}

// Takes itself off the list from inside the walk (a re-entrant change), then throws.
CNetConnectServiceImpl* g_service = nullptr;
// The event is reported twice, so 1 means that Boom's removal of itself took effect and 2 that it
// was called again.
int g_booms = 0;

bool Boom(int /*code*/, void* /*data*/) {
  ++g_booms;
  // This has to come before the throw. The service is reached through a global because the
  // callback signature carries no context.
  g_service->UnRegisterNetConnectEvent(&Boom);
  throw std::runtime_error("callback failure");
}

std::string Heard() {
  std::string out;
  for (const auto& h : g_heard) out += (out.empty() ? "" : " ") + h;
  return out.empty() ? "none" : out;
}

// With a throwing callback the event is reported twice: the second shows the list
// and its lock came through the first intact.
std::string Event(Env& env, const netconnect::sim::TimelineEvent& event) {
  // These globals outlive a driver, so without the reset a run would also report what an earlier
  // one heard.
  g_heard.clear();
  g_booms = 0;
  g_service = env.service.get();
  // Env supplies the service without Init, so this driver calls it, and pairs it with OnDestroy at
  // the end.
  env.service->Init();
  if (env.setup.throwingCallback) env.service->RegisterNetConnectEvent(&Boom);
  env.service->RegisterNetConnectEvent(&Hear);
  netconnect::sim::SimBackend* wlan = netconnect::sim::FindBackend("wlan");
  if (wlan == nullptr) return "no wlan";
  // An exception that escapes Report becomes part of the text, and the cleanup below still runs.
  std::string out = Guard([&] {
    wlan->Report(event);
    if (env.setup.throwingCallback) wlan->Report(event);
    return Heard();
  });
  if (env.setup.throwingCallback) out += " booms=" + std::to_string(g_booms);
  env.service->UnRegisterNetConnectEvent(&Hear);
  env.service->OnDestroy();
  return out;
}

std::string StateReport(Env& env) {
  netconnect::sim::TimelineEvent event;
  event.backend = "wlan";
  event.kind = netconnect::sim::TimelineEvent::Kind::State;
  // Two records with different names, states and last values, so the text shows which of them
  // reached the callback and in what order.
  event.records = {{"e1", "E1", 2, 1, 50}, {"e2", "E2", 3, 1, 60}};
  return Event(env, event);
}

std::string MessageReport(Env& env) {
  netconnect::sim::TimelineEvent event;
  event.backend = "wlan";
  event.kind = netconnect::sim::TimelineEvent::Kind::Message;
  event.message = "Lost";
  if (env.setup.message == netconnect::sim::Fault::Fail) event.nullMessage = true;
  // Far longer than the message above: delivered whole it reads "msg:#1000", and a shortened one
  // shows its smaller length instead.
  if (env.setup.message == netconnect::sim::Fault::Garbage) event.message = std::string(1000, 'x');
  return Event(env, event);
}

// The quotes make an empty number visible as ''. Each call is guarded separately, so a throw from
// one leaves the other's answer in place.
std::string ImsiTexts(Env& /*env*/) {
  return WithCalls(Guard([] { return "'" + CNetConnectLogic::GetIMSINumber(0) + "'"; }) + " " +
                   Guard([] { return "'" + CNetConnectLogic::GetIMSINumber(5) + "'"; }));
}

std::string Roaming(Env& env) {
  return WithCalls(Guard([&] { return Bool(CNetConnectLogic::CheckRoamFromIMSI(env.Container())); }));
}

}  // namespace

// A const object at namespace scope normally has internal linkage; the extern declarations in the
// header make these visible to other files, so a new driver needs a line in both places.
const Driver Lifecycle{"Lifecycle", &PluginLifecycle};
const Driver Connect0{"Connect0", &ConnectAs<0>};
const Driver Connect1{"Connect1", &ConnectAs<1>};
const Driver Connect2{"Connect2", &ConnectAs<2>};
const Driver Connect4{"Connect4", &ConnectAs<4>};
const Driver Disconnect0{"Disconnect0", &DisconnectAs<0>};
const Driver Disconnect1{"Disconnect1", &DisconnectAs<1>};
const Driver Disconnect2{"Disconnect2", &DisconnectAs<2>};
const Driver Cancel0{"Cancel0", &CancelAs<0>};
const Driver Cancel1{"Cancel1", &CancelAs<1>};
const Driver Cancel2{"Cancel2", &CancelAs<2>};
const Driver IsReady0{"IsReady0", &IsReadyDialUp};
const Driver Listener{"Listener", &ListenerRoundTrip};
const Driver WalkStatus{"WalkStatus", &Walk<StatusKind>};
const Driver WalkDevices{"WalkDevices", &Walk<DeviceKind>};
const Driver HandleStatus{"HandleStatus", &MergedHandleWalk<StatusKind>};
const Driver HandleDevices{"HandleDevices", &MergedHandleWalk<DeviceKind>};
const Driver RawHandleStatus{"RawHandleStatus", &RawHandleWalk<StatusKind>};
const Driver RawHandleDevices{"RawHandleDevices", &RawHandleWalk<DeviceKind>};
const Driver StateEvent{"StateEvent", &StateReport};
const Driver MessageEvent{"MessageEvent", &MessageReport};
const Driver Imsi{"Imsi", &ImsiTexts};
const Driver Roam{"Roam", &Roaming};

}  // namespace netconnect::test::faults
