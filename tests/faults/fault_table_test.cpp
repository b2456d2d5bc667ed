// Fault injection: every sibling operation the library calls, in turn, throws, fails
// (false, null, 0) or answers garbage (over-long or unterminated texts, out-of-range
// numbers), and every public operation that reaches it answers exactly its failure
// value, or lets exactly the exception through where callers are meant to see it
// (the handle operations over a set that throws, the device list's GetMac, the
// carrier logic's SIM and network calls). Nothing crashes; every back-end set handed
// out is released (checked here, and by LeakSanitizer for everything else).
//
// One row: which sibling misbehaves in which operation and how, which public
// operations drive it (fault_drivers.h), and what the caller sees.
#include <gtest/gtest.h>
#include <netconnect/CNetConnectPlugin.h>

#include <cctype>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/session/sibling_set.h"
#include "platform/siblings/sim_record_sets.h"
#include "tests/faults/fault_drivers.h"

namespace {

using netconnect::sim::Fault;
using namespace netconnect::test::faults;

// Runs the service's public operations over a simulated platform with at most one fault planted
// per row, and compares a text of what the caller saw with the row's expected one. Prepare turns a
// Row into an Env: it edits the baseline scenario, builds the platform from it and then creates
// the service. The row's driver works on that Env and returns its text, while Walked, Handled,
// Thrown and Life put together most of the longer expected ones. Order matters at both ends: the
// fault goes into the scenario before the platform exists, and the service is destroyed before the
// live record sets are counted.
struct Row {
  const char* sibling;  // a role of the simulated platform, "container", "callback" or "baseline"
  const char* op;       // the sibling's operation (a role, or "none", for the container)
  // None is for the baseline rows. For a container row with op "none" the value has no effect on
  // the setup, because Prepare looks at the op first; it then shows only in the test's name.
  Fault fault;
  // Points at a shared driver object, not a copy. Prepare compares this address with &Lifecycle,
  // so a copy of that driver under another address would get its container installed like the
  // rest.
  const Driver* driver;
  // Matched in full against the driver's text, spaces and order of calls included. It owns its
  // text because many rows join it at start-up from the constants and helpers below.
  std::string expected;
};

// Dial-up holds one record, WLAN two, NDIS one: a fault in WLAN's set shows what the
// walk does with the sets before and after it.
void Fill(netconnect::sim::BackendScenario& part, int type, const std::vector<std::string>& names) {
  // Status and device records are made in step from the same names, so a walk over either kind
  // meets the same entries in the same order.
  std::vector<netconnect::sim::StatusRecord> status;
  std::vector<netconnect::sim::DeviceRecord> devices;
  for (const auto& name : names) {
    std::string upper = name;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold. The upper-case copy makes the two names of a record differ, so
    // swapped getters would show: "w1" gives the pair w1 and W1.
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    // For "w1" and type 1 this is w1, W1, 2, 1, 50, the very text of the constant w1 below. State
    // 2 and strength 50 are not 0, so a getter that falls back to 0 can be told from one that
    // answered.
    status.push_back({name, upper, 2, type, 50});
    // The MAC text stands third here but last in the drivers' texts: "w1" with type 1 is stored as
    // w1, t1, mw1, 2, 1 and expected as "w1,t1,2,1,mw1". Changing a value here means changing the
    // constants dd1 to dn1 too.
    devices.push_back({name, "t" + std::to_string(type), "m" + name, 2, type});
  }
  // Both lists are replaced as a whole, not appended to, so nothing that was in the part before
  // remains.
  part.status = status;
  part.devices = devices;
}

// Builds a fresh scenario on each call, so the fault one row writes into it cannot carry over to
// the next row.
netconnect::sim::Scenario Baseline() {
  netconnect::sim::Scenario s;
  s.name = "faults";
  // The types 0, 1 and 2 are the numbers that end up as the connect type in the expected records,
  // which is how a record shows the back-end it came from.
  Fill(s.dialup, 0, {"d1"});
  Fill(s.wlan, 1, {"w1", "w2"});
  Fill(s.ndis, 2, {"n1"});
  // The first five digits equal the network code set on the next line, and the baseline Roam row
  // expects false. With garbage from either side the two no longer agree and the rows expect true,
  // so these two values must be changed together.
  s.sim.imsi = "262011234567890";
  s.netinfo.networkCode = "26201";
  return s;
}

// The pointer leads into the caller's scenario, so a write through it changes that scenario, and
// it is valid only as long as the scenario lives. Null means that the role is not a back-end;
// Prepare relies on this to go on to its other branches.
netconnect::sim::BackendScenario* BackendOf(netconnect::sim::Scenario& s, const std::string& role) {
  if (role == "dialup") return &s.dialup;
  if (role == "wlan") return &s.wlan;
  if (role == "ndis") return &s.ndis;
  return nullptr;
}

// Looks the role up in the host's own list instead of repeating the class ids here, so the lookup
// hook in Prepare compares with the same ids as that list holds.
std::string ClassIdOf(const std::string& role) {
  for (const auto& [r, classId] : netconnect::host::SiblingSet::Roles()) {
    if (r == role) return classId;
  }
  // Records a failure without ending the test: the function still returns and the row runs on, but
  // it is reported as failed even if its text happens to match.
  ADD_FAILURE() << "no role " << role;
  return "";
}

// The platform, the scenario and the service a row runs on.
Env Prepare(const Row& row) {
  // A local copy to be edited. The platform is built from it further down, so each change to the
  // scenario has to be made before that point.
  netconnect::sim::Scenario s = Baseline();
  Setup setup;
  // Turned into strings so that == compares the characters. On the two const char* members it
  // would compare addresses, which need not be equal for equal literals.
  const std::string sibling = row.sibling;
  const std::string op = row.op;
  // Back-ends are tried first. For "wlan" this gives the WLAN part and the fault lands there; for
  // "sim", "container" or "baseline" it gives null and the next branches decide. "baseline"
  // matches none of them, so its scenario stays as built.
  if (netconnect::sim::BackendScenario* backend = BackendOf(s, sibling)) {
    if (op == "OnConnectMessage") {
      // This fault goes to the driver through the setup and not into the back-end's fault table,
      // since it concerns the text the driver reports and not an answer the back-end gives.
      setup.message = row.fault;  // the report itself: a null or an over-long text
    } else {
      // The operation's name is the key, with its prefix for the record sets: the row for
      // "status.MoveNext" on WLAN sets faults["status.MoveNext"] in WLAN's part alone, so Dial-up
      // and NDIS go on answering normally.
      backend->faults[op] = row.fault;
    }
  } else if (sibling == "devicemgr") {
    s.deviceMgr.faults[op] = row.fault;
  } else if (sibling == "sim") {
    s.sim.faults[op] = row.fault;
  } else if (sibling == "netinfo") {
    s.netinfo.faults[op] = row.fault;
  } else if (sibling == "container") {
    // This has to come before the test for Throw, as "none" is not a role: it would otherwise be
    // looked up as one further down and be reported by ClassIdOf.
    if (op == "none") {
      setup.container = false;
    } else if (row.fault == Fault::Throw) {
      // Only the role is noted here. The hook that throws can be set only once the platform and
      // its container exist, which is further down.
      setup.throwingLookup = op;
    } else if (auto* b = BackendOf(s, op)) {
      b->present = false;  // the lookup answers null
    } else if (op == "devicemgr") {
      // The device manager, the SIM and the network plugin are not back-ends, so BackendOf answers
      // null for them and each needs its own branch to be marked as not present.
      s.deviceMgr.present = false;
    } else if (op == "sim") {
      s.sim.present = false;
    } else if (op == "netinfo") {
      s.netinfo.present = false;
    }
  } else if (sibling == "callback") {
    // The op "call" of these rows is not read here; it serves the test's name. The scenario stays
    // at its baseline because the exception comes from the listener's side.
    setup.throwingCallback = true;
  }

  // Collects what the driver needs. The setup goes along because parts of it, such as the message
  // fault and the throwing callback, are not acted on in this function.
  Env env;
  env.setup = setup;
  // From here on the row's faults are in the platform. It is made before the service, and the test
  // body takes the two down in the opposite order.
  env.platform = std::make_unique<netconnect::test::SimPlatform>(s);
  // The lifecycle hands the container over itself, through SetPluginContainer.
  if (setup.container && row.driver != &Lifecycle) env.platform->Install();
  // Empty for all rows but those of the container that throw in a lookup. The hook is also set for
  // the Lifecycle driver, whose container is not installed here but handed over later.
  if (!setup.throwingLookup.empty()) {
    const std::string classId = ClassIdOf(setup.throwingLookup);
    // The class id is captured by value because the hook is called after this block has ended,
    // when a reference to the local would dangle. The interface id is ignored: a lookup of this
    // class throws whichever interface is asked for, while other classes pass through.
    env.platform->Container().SetLookupHook([classId](const char* asked, int /*interfaceId*/) {
      if (classId == asked) throw std::runtime_error("simulated failure in the container");
    });
  }
  // Created after the platform and the hook are in place, so the service meets the faulty
  // surroundings from its constructor on.
  env.service = std::make_unique<CNetConnectServiceImpl>();
  // Forgets what was recorded while things were set up, so that the calls in a row's text, such as
  // "true wlan:Connect", are those made from the driver on. Clearing before the service is created
  // would let calls of its constructor in.
  netconnect::test::SimPlatform::ClearCalls();
  // Handing the Env out is sound because the hook holds its own copy of the class id and refers to
  // nothing else of this function.
  return env;
}

// Has no default case, so compilers that check switches can point out an enumerator added later.
// These words become part of the test names; changing one renames the tests and breaks filters
// that select them.
std::string NameOf(Fault fault) {
  switch (fault) {
    case Fault::None:
      return "None";
    case Fault::Fail:
      return "Fail";
    case Fault::Throw:
      return "Throw";
    case Fault::Garbage:
      return "Garbage";
  }
  // Reached only by a value that is none of the enumerators. TestName would turn the question mark
  // into an underscore.
  return "?";
}

// GoogleTest finds this overload through the namespace of Row and uses it to show the parameter of
// a failed test. Without it the report would hold a dump of the object's bytes, as Row has no
// stream operator.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.sibling << " " << row.op << " " << NameOf(row.fault) << " via " << row.driver->name;
}

// GoogleTest demands parameter names that are not empty, are unique and hold only letters, digits
// and underscores, and it aborts at registration otherwise. So no two rows may share sibling,
// operation, fault and driver. A row for "wlan", "status.MoveFirst" and Fail gives
// "wlan_status_MoveFirst_Fail_" followed by the driver's name.
std::string TestName(const Row& row) {
  std::string name = std::string(row.sibling) + "_" + row.op + "_" + NameOf(row.fault) + "_" + row.driver->name;
  // Rows without a fault have an empty op, which would leave two underscores in a row and a
  // needless "None". What is left, "baseline_" and the driver's name, is unique as long as a
  // driver has one such row.
  if (row.fault == Fault::None) name = std::string(row.sibling) + "_" + row.driver->name;
  // Goes by reference to change the name in place. The dot in "devices.GetMac" is the usual case;
  // two operations that differ only in such a character would end up with the same name.
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Expected texts, built the way the drivers describe what they saw.
// A direct walk: the records read, what the getters answer afterwards, the back-end
// sets released.
std::string Walked(std::initializer_list<std::string> records, const std::string& after, const std::string& released) {
  // Walked({d1, n1}, endS, "dialup,ndis") gives "d1,D1,2,0,50 n1,N1,2,2,50 | '','',0,0,0
  // rel=dialup,ndis". Each record brings its own trailing space, so an empty list leaves a text
  // that starts with the bar. Rows that get no set at all write "null rel=..." by hand instead.
  std::string out;
  for (const auto& r : records) out += r + " ";
  return out + "| " + after + " rel=" + released;
}

// A handle walk: each record delivered with result 1, how it ended, CloseHandle's answer.
std::string Handled(std::initializer_list<std::string> records, const std::string& end, const std::string& close,
                    const std::string& released) {
  // Handled({w1}, "3", "true", "wlan") gives "1:w1,W1,2,1,50 3 close=true rel=wlan". In the rows a
  // walk that delivered something and then ran out ends with "3", one that delivered nothing ends
  // with "2", and one broken off by an exception has the text of Thrown in that place.
  std::string out;
  for (const auto& r : records) out += "1:" + r + " ";
  return out + end + " close=" + close + " rel=" + released;
}

// Baseline records as the getters and the flat records give them.
const std::string d1 = "d1,D1,2,0,50", w1 = "w1,W1,2,1,50", w2 = "w2,W2,2,1,50", n1 = "n1,N1,2,2,50";
// The order is device name, device type text, connect state, connect type, MAC. The rows for the
// faulty getters replace one place at a time: a GetConnectState that fails turns dw1 into
// "w1,t1,0,1,mw1".
const std::string dd1 = "d1,t0,2,0,md1", dw1 = "w1,t1,2,1,mw1", dw2 = "w2,t1,2,1,mw2", dn1 = "n1,t2,2,2,mn1";
// What a merged set's getters answer past the last record.
const std::string endS = "'','',0,0,0", endD = "'','',0,0,null";
// Names the sets in the order in which they are released, which is also the order of the walk. A
// release that throws is marked with an exclamation mark, as in "dialup,wlan!,ndis", and the sets
// after it must still appear.
const std::string all = "dialup,wlan,ndis";

// This and the constants below must stay under the ones they use. Objects like these in one source
// file are initialized from top to bottom, so moving one up would make it read strings that are
// not constructed yet.
const std::string kWalkStatus = Walked({d1, w1, w2, n1}, endS, all);
// Ends with endD, whose last place is null and not '' as for the names: past the last record the
// merged list's GetMac is expected to give a null pointer.
const std::string kWalkDevices = Walked({dd1, dw1, dw2, dn1}, endD, all);
// The same four records as the direct walk, but read through a handle. The three back-end sets are
// behind one handle here, so a single CloseHandle releases them all.
const std::string kHandleStatus = Handled({d1, w1, w2, n1}, "3", "true", all);
const std::string kHandleDevices = Handled({dd1, dw1, dw2, dn1}, "3", "true", all);
// A handle over WLAN's own set, without the merged set around it. Only WLAN's records and release
// show up, and an exception of the set is expected to reach the caller, where the merged set would
// have answered null, 0 or false.
const std::string kRawStatus = Handled({w1, w2}, "3", "true", "wlan");
// The device list's counterpart. Here GetMac is no exception among the getters: over a back-end's
// own list each of them lets its exception out of the walk.
const std::string kRawDevices = Handled({dw1, dw2}, "3", "true", "wlan");

// WLAN reports a state of two records; callbacks hear the first one only.
const std::string kState = "cb:e1,E1,2,1,50";

// Joins the drivers' mark for a caught exception with the simulated message, so Thrown("wlan
// devices.GetMac") is "throw:simulated failure in wlan devices.GetMac". The argument is mostly
// role and operation, but only "netinfo" for the network plugin. The whole message is compared, so
// rewording it in the simulation breaks these rows.
std::string Thrown(const std::string& what) { return "throw:simulated failure in " + what; }

// The calls in their order, then the sinks left at Dial-up, WLAN and NDIS. WLAN is called twice
// and yet counts one sink. The device manager has no figure of its own; its row that throws still
// expects 1,1,1.
const std::string kReg = "reg=dialup,wlan,ndis,wlan,devicemgr sinks=1,1,1";
// The device manager comes first and the back-ends follow in the order of registration. Rows in
// which Init broke off early expect this full list as well, so unregistering does not depend on
// how far registering got.
const std::string kUnreg = "unreg=devicemgr,dialup,wlan,ndis,wlan sinks=0,0,0";
// Both arguments bring their own labels, "reg=" and "unreg=", and their sink counts. Init and the
// query are fixed as true because the rows built with it expect that even when a sibling throws
// while registering. The row without any container is written out in full, as it ends with a
// logged message.
std::string Life(const std::string& reg, const std::string& unreg) {
  return "init=true query=true " + reg + " " + unreg;
}

// clang-format off
const Row kRows[] = {
    // ---- without a fault: what every driver sees on the baseline ----
    {"baseline", "", Fault::None, &Lifecycle, Life(kReg, kUnreg)},
    {"baseline", "", Fault::None, &Connect0, "true dialup:Connect"},
    {"baseline", "", Fault::None, &Connect1, "true wlan:Connect"},
    {"baseline", "", Fault::None, &Connect2, "true ndis:Connect"},
    {"baseline", "", Fault::None, &Connect4, "true dialup:Connect"},
    {"baseline", "", Fault::None, &Disconnect0, "true dialup:Disconnect"},
    {"baseline", "", Fault::None, &Disconnect1, "true wlan:Disconnect"},
    {"baseline", "", Fault::None, &Disconnect2, "true ndis:Disconnect"},
    {"baseline", "", Fault::None, &Cancel1, "true wlan:Connect,wlan:CancelConnect"},
    {"baseline", "", Fault::None, &IsReady0, "true dialup:IsReady"},
    {"baseline", "", Fault::None, &WalkStatus, kWalkStatus},
    {"baseline", "", Fault::None, &WalkDevices, kWalkDevices},
    {"baseline", "", Fault::None, &HandleStatus, kHandleStatus},
    {"baseline", "", Fault::None, &HandleDevices, kHandleDevices},
    {"baseline", "", Fault::None, &RawHandleStatus, kRawStatus},
    {"baseline", "", Fault::None, &RawHandleDevices, kRawDevices},
    {"baseline", "", Fault::None, &Listener, "reg=true 1,1,1 unreg=true 0,0,0"},
    {"baseline", "", Fault::None, &StateEvent, kState},
    {"baseline", "", Fault::None, &MessageEvent, "msg:Lost"},
    {"baseline", "", Fault::None, &Imsi, "'262011234567890' '26201' sim:GetIMSI,sim:GetIMSI"},
    {"baseline", "", Fault::None, &Roam, "false sim:GetIMSI,netinfo:GetRegisteredNetwork"},

    // ---- the container: a lookup that throws means not found, as one that finds nothing ----
    {"container", "none", Fault::Fail, &Lifecycle,
     "init=true query=true reg= sinks=0,0,0 unreg= sinks=0,0,0 said=CNetConnectServiceImpl::OnDestroy(), get m_pPluginContainer failed"},
    {"container", "dialup", Fault::Throw, &Lifecycle,
     Life("reg=wlan,ndis,wlan,devicemgr sinks=0,1,1", "unreg=devicemgr,wlan,ndis,wlan sinks=0,0,0")},
    {"container", "wlan", Fault::Fail, &Lifecycle,
     Life("reg=dialup,ndis,devicemgr sinks=1,0,1", "unreg=devicemgr,dialup,ndis sinks=0,0,0")},
    {"container", "devicemgr", Fault::Throw, &Lifecycle,
     Life("reg=dialup,wlan,ndis,wlan sinks=1,1,1", "unreg=dialup,wlan,ndis,wlan sinks=0,0,0")},
    {"container", "devicemgr", Fault::Fail, &Lifecycle,
     Life("reg=dialup,wlan,ndis,wlan sinks=1,1,1", "unreg=dialup,wlan,ndis,wlan sinks=0,0,0")},
    {"container", "none", Fault::Fail, &Connect1, "false"},
    {"container", "none", Fault::Fail, &IsReady0, "false"},
    {"container", "none", Fault::Fail, &WalkStatus, Walked({}, endS, "")},
    {"container", "none", Fault::Fail, &HandleDevices, Handled({}, "2", "true", "")},
    {"container", "dialup", Fault::Throw, &Connect0, "false"},
    {"container", "dialup", Fault::Throw, &Connect4, "false"},
    {"container", "dialup", Fault::Throw, &IsReady0, "false"},
    {"container", "dialup", Fault::Fail, &IsReady0, "false"},
    {"container", "wlan", Fault::Throw, &Connect1, "false"},
    {"container", "wlan", Fault::Throw, &Disconnect1, "false"},
    {"container", "wlan", Fault::Throw, &Cancel1, "false"},
    {"container", "ndis", Fault::Throw, &Connect2, "false"},
    {"container", "wlan", Fault::Throw, &WalkStatus, Walked({d1, n1}, endS, "dialup,ndis")},
    {"container", "ndis", Fault::Throw, &WalkDevices, Walked({dd1, dw1, dw2}, endD, "dialup,wlan")},
    {"container", "dialup", Fault::Throw, &HandleStatus, Handled({w1, w2, n1}, "3", "true", "wlan,ndis")},
    {"container", "wlan", Fault::Throw, &Listener, "reg=true 1,0,1 unreg=true 0,0,0"},
    {"container", "wlan", Fault::Throw, &StateEvent, "none"},
    {"container", "none", Fault::Fail, &Imsi, "'' ''"},
    {"container", "none", Fault::Fail, &Roam, "false"},
    {"container", "sim", Fault::Throw, &Imsi, "'' ''"},
    {"container", "sim", Fault::Fail, &Imsi, "'' ''"},
    {"container", "sim", Fault::Throw, &Roam, "false"},
    {"container", "sim", Fault::Fail, &Roam, "false"},
    {"container", "netinfo", Fault::Throw, &Roam, "false sim:GetIMSI"},
    {"container", "netinfo", Fault::Fail, &Roam, "false sim:GetIMSI"},

    // ---- back-end routing: the back-end's false, and any exception, answer false ----
    {"dialup", "Connect", Fault::Fail, &Connect0, "false dialup:Connect"},
    {"dialup", "Connect", Fault::Throw, &Connect0, "false dialup:Connect!"},
    {"dialup", "Connect", Fault::Garbage, &Connect0, "false dialup:Connect"},
    {"dialup", "Connect", Fault::Throw, &Connect4, "false dialup:Connect!"},
    {"wlan", "Connect", Fault::Fail, &Connect1, "false wlan:Connect"},
    {"wlan", "Connect", Fault::Throw, &Connect1, "false wlan:Connect!"},
    {"wlan", "Connect", Fault::Garbage, &Connect1, "false wlan:Connect"},
    {"ndis", "Connect", Fault::Fail, &Connect2, "false ndis:Connect"},
    {"ndis", "Connect", Fault::Throw, &Connect2, "false ndis:Connect!"},
    {"ndis", "Connect", Fault::Garbage, &Connect2, "false ndis:Connect"},
    {"dialup", "Disconnect", Fault::Fail, &Disconnect0, "false dialup:Disconnect"},
    {"dialup", "Disconnect", Fault::Throw, &Disconnect0, "false dialup:Disconnect!"},
    {"dialup", "Disconnect", Fault::Garbage, &Disconnect0, "false dialup:Disconnect"},
    {"wlan", "Disconnect", Fault::Fail, &Disconnect1, "false wlan:Disconnect"},
    {"wlan", "Disconnect", Fault::Throw, &Disconnect1, "false wlan:Disconnect!"},
    {"wlan", "Disconnect", Fault::Garbage, &Disconnect1, "false wlan:Disconnect"},
    {"ndis", "Disconnect", Fault::Fail, &Disconnect2, "false ndis:Disconnect"},
    {"ndis", "Disconnect", Fault::Throw, &Disconnect2, "false ndis:Disconnect!"},
    {"ndis", "Disconnect", Fault::Garbage, &Disconnect2, "false ndis:Disconnect"},
    // The type is stored before the back-end is asked: a cancel after a failed connect follows it.
    {"wlan", "Connect", Fault::Throw, &Cancel1, "false wlan:Connect!,wlan:CancelConnect"},
    {"dialup", "CancelConnect", Fault::Throw, &Cancel0, "true dialup:Connect,dialup:CancelConnect!"},
    {"wlan", "CancelConnect", Fault::Throw, &Cancel1, "true wlan:Connect,wlan:CancelConnect!"},
    {"ndis", "CancelConnect", Fault::Throw, &Cancel2, "true ndis:Connect,ndis:CancelConnect!"},
    {"dialup", "IsReady", Fault::Fail, &IsReady0, "false dialup:IsReady"},
    {"dialup", "IsReady", Fault::Throw, &IsReady0, "false dialup:IsReady!"},
    {"dialup", "IsReady", Fault::Garbage, &IsReady0, "false dialup:IsReady"},

    // ---- registration in the lifecycle: Init stops where a sibling throws; OnDestroy
    //      goes on past it, so no other sibling keeps a pointer to the destroyed service ----
    {"dialup", "RegisterNetConnectEvent", Fault::Throw, &Lifecycle, Life("reg=dialup! sinks=0,0,0", kUnreg)},
    {"wlan", "RegisterNetConnectEvent", Fault::Throw, &Lifecycle, Life("reg=dialup,wlan! sinks=1,0,0", kUnreg)},
    {"ndis", "RegisterNetConnectEvent", Fault::Throw, &Lifecycle, Life("reg=dialup,wlan,ndis! sinks=1,1,0", kUnreg)},
    {"devicemgr", "RegisterDeviceMgrEvent", Fault::Throw, &Lifecycle,
     Life("reg=dialup,wlan,ndis,wlan,devicemgr! sinks=1,1,1", kUnreg)},
    {"devicemgr", "UnRegisterDeviceMgrEvent", Fault::Throw, &Lifecycle, Life(kReg, "unreg=devicemgr!,dialup,wlan,ndis,wlan sinks=0,0,0")},
    {"dialup", "UnRegisterNetConnectEvent", Fault::Throw, &Lifecycle, Life(kReg, "unreg=devicemgr,dialup!,wlan,ndis,wlan sinks=1,0,0")},
    {"wlan", "UnRegisterNetConnectEvent", Fault::Throw, &Lifecycle,
     Life(kReg, "unreg=devicemgr,dialup,wlan!,ndis,wlan! sinks=0,1,0")},
    {"ndis", "UnRegisterNetConnectEvent", Fault::Throw, &Lifecycle,
     Life(kReg, "unreg=devicemgr,dialup,wlan,ndis!,wlan sinks=0,0,1")},

    // ---- listener objects go to the back-ends; one that throws gives false and keeps
    //      the registrations made before it ----
    {"dialup", "RegisterNetConnectEvent", Fault::Throw, &Listener, "reg=false 0,0,0 unreg=true 0,0,0"},
    {"wlan", "RegisterNetConnectEvent", Fault::Throw, &Listener, "reg=false 1,0,0 unreg=true 0,0,0"},
    {"ndis", "RegisterNetConnectEvent", Fault::Throw, &Listener, "reg=false 1,1,0 unreg=true 0,0,0"},
    {"dialup", "UnRegisterNetConnectEvent", Fault::Throw, &Listener, "reg=true 1,1,1 unreg=false 1,1,1"},
    {"wlan", "UnRegisterNetConnectEvent", Fault::Throw, &Listener, "reg=true 1,1,1 unreg=false 0,1,1"},
    {"ndis", "UnRegisterNetConnectEvent", Fault::Throw, &Listener, "reg=true 1,1,1 unreg=false 0,0,1"},

    // ---- building the merged sets: a null set is skipped; an exception gives null and
    //      releases every set gathered before it ----
    {"dialup", "GetConnectStatus", Fault::Fail, &WalkStatus, Walked({w1, w2, n1}, endS, "wlan,ndis")},
    {"dialup", "GetConnectStatus", Fault::Throw, &WalkStatus, "null rel="},
    {"dialup", "GetConnectStatus", Fault::Garbage, &WalkStatus, Walked({w1, w2, n1}, endS, "wlan,ndis")},
    {"wlan", "GetConnectStatus", Fault::Fail, &WalkStatus, Walked({d1, n1}, endS, "dialup,ndis")},
    {"wlan", "GetConnectStatus", Fault::Throw, &WalkStatus, "null rel=dialup"},
    {"wlan", "GetConnectStatus", Fault::Garbage, &WalkStatus, Walked({d1, n1}, endS, "dialup,ndis")},
    {"ndis", "GetConnectStatus", Fault::Fail, &WalkStatus, Walked({d1, w1, w2}, endS, "dialup,wlan")},
    {"ndis", "GetConnectStatus", Fault::Throw, &WalkStatus, "null rel=dialup,wlan"},
    {"ndis", "GetConnectStatus", Fault::Throw, &HandleStatus, "null rel=dialup,wlan"},
    {"ndis", "GetConnectStatus", Fault::Garbage, &WalkStatus, Walked({d1, w1, w2}, endS, "dialup,wlan")},
    {"dialup", "GetDeviceList", Fault::Fail, &WalkDevices, Walked({dw1, dw2, dn1}, endD, "wlan,ndis")},
    {"dialup", "GetDeviceList", Fault::Throw, &WalkDevices, "null rel="},
    {"wlan", "GetDeviceList", Fault::Fail, &WalkDevices, Walked({dd1, dn1}, endD, "dialup,ndis")},
    {"wlan", "GetDeviceList", Fault::Throw, &WalkDevices, "null rel=dialup"},
    {"wlan", "GetDeviceList", Fault::Garbage, &HandleDevices, Handled({dd1, dn1}, "3", "true", "dialup,ndis")},
    {"ndis", "GetDeviceList", Fault::Fail, &WalkDevices, Walked({dd1, dw1, dw2}, endD, "dialup,wlan")},
    {"ndis", "GetDeviceList", Fault::Throw, &WalkDevices, "null rel=dialup,wlan"},
    {"ndis", "GetDeviceList", Fault::Throw, &HandleDevices, "null rel=dialup,wlan"},

    // ---- the status set: moves ----
    // A set without a first record is skipped; one that throws ends the move with false
    // where it threw, and the getters then read that set.
    {"wlan", "status.MoveFirst", Fault::Fail, &WalkStatus, Walked({d1, n1}, endS, all)},
    {"wlan", "status.MoveFirst", Fault::Throw, &WalkStatus, Walked({d1}, w1, all)},
    {"wlan", "status.MoveFirst", Fault::Garbage, &WalkStatus, Walked({d1, n1}, endS, all)},
    {"dialup", "status.MoveFirst", Fault::Throw, &WalkStatus, Walked({}, d1, all)},
    {"wlan", "status.MoveFirst", Fault::Fail, &HandleStatus, Handled({d1, n1}, "3", "true", all)},
    {"wlan", "status.MoveFirst", Fault::Throw, &HandleStatus, Handled({d1}, "3", "true", all)},
    {"dialup", "status.MoveFirst", Fault::Throw, &HandleStatus, Handled({}, "2", "true", all)},
    {"wlan", "status.MoveFirst", Fault::Fail, &RawHandleStatus, Handled({}, "2", "true", "wlan")},
    {"wlan", "status.MoveFirst", Fault::Throw, &RawHandleStatus,
     Handled({}, Thrown("wlan status.MoveFirst"), "true", "wlan")},
    {"wlan", "status.MoveNext", Fault::Fail, &WalkStatus, Walked({d1, w1, n1}, endS, all)},
    {"wlan", "status.MoveNext", Fault::Throw, &WalkStatus, Walked({d1, w1}, w1, all)},
    {"wlan", "status.MoveNext", Fault::Garbage, &WalkStatus, Walked({d1, w1, n1}, endS, all)},
    {"wlan", "status.MoveNext", Fault::Fail, &HandleStatus, Handled({d1, w1, n1}, "3", "true", all)},
    {"wlan", "status.MoveNext", Fault::Throw, &HandleStatus, Handled({d1, w1}, "3", "true", all)},
    {"wlan", "status.MoveNext", Fault::Fail, &RawHandleStatus, Handled({w1}, "3", "true", "wlan")},
    {"wlan", "status.MoveNext", Fault::Throw, &RawHandleStatus,
     Handled({}, Thrown("wlan status.MoveNext"), "true", "wlan")},

    // ---- the status set: getters. Through the merged set: null or 0 for an exception,
    //      odd answers passed on; in the flat records texts are cut to their fields ----
    {"wlan", "status.GetProfileName", Fault::Fail, &WalkStatus,
     Walked({d1, "null,W1,2,1,50", "null,W2,2,1,50", n1}, endS, all)},
    {"wlan", "status.GetProfileName", Fault::Throw, &WalkStatus,
     Walked({d1, "null,W1,2,1,50", "null,W2,2,1,50", n1}, endS, all)},
    {"wlan", "status.GetProfileName", Fault::Garbage, &WalkStatus,
     Walked({d1, "#1000,W1,2,1,50", "#1000,W2,2,1,50", n1}, endS, all)},
    {"wlan", "status.GetProfileName", Fault::Fail, &HandleStatus,
     Handled({d1, "'',W1,2,1,50", "'',W2,2,1,50", n1}, "3", "true", all)},
    {"wlan", "status.GetProfileName", Fault::Throw, &HandleStatus,
     Handled({d1, "'',W1,2,1,50", "'',W2,2,1,50", n1}, "3", "true", all)},
    {"wlan", "status.GetProfileName", Fault::Garbage, &HandleStatus,
     Handled({d1, "#255,W1,2,1,50", "#255,W2,2,1,50", n1}, "3", "true", all)},
    {"wlan", "status.GetProfileName", Fault::Throw, &RawHandleStatus,
     Handled({}, Thrown("wlan status.GetProfileName"), "true", "wlan")},
    {"wlan", "status.GetProfileName", Fault::Garbage, &RawHandleStatus,
     Handled({"#255,W1,2,1,50", "#255,W2,2,1,50"}, "3", "true", "wlan")},
    {"wlan", "status.GetDeviceName", Fault::Fail, &WalkStatus,
     Walked({d1, "w1,null,2,1,50", "w2,null,2,1,50", n1}, endS, all)},
    {"wlan", "status.GetDeviceName", Fault::Throw, &WalkStatus,
     Walked({d1, "w1,null,2,1,50", "w2,null,2,1,50", n1}, endS, all)},
    {"wlan", "status.GetDeviceName", Fault::Garbage, &WalkStatus,
     Walked({d1, "w1,#1000,2,1,50", "w2,#1000,2,1,50", n1}, endS, all)},
    {"wlan", "status.GetDeviceName", Fault::Throw, &HandleStatus,
     Handled({d1, "w1,'',2,1,50", "w2,'',2,1,50", n1}, "3", "true", all)},
    {"wlan", "status.GetDeviceName", Fault::Garbage, &HandleStatus,
     Handled({d1, "w1,#255,2,1,50", "w2,#255,2,1,50", n1}, "3", "true", all)},
    {"wlan", "status.GetDeviceName", Fault::Throw, &RawHandleStatus,
     Handled({}, Thrown("wlan status.GetDeviceName"), "true", "wlan")},
    {"wlan", "status.GetConnectState", Fault::Fail, &WalkStatus,
     Walked({d1, "w1,W1,0,1,50", "w2,W2,0,1,50", n1}, endS, all)},
    {"wlan", "status.GetConnectState", Fault::Throw, &WalkStatus,
     Walked({d1, "w1,W1,0,1,50", "w2,W2,0,1,50", n1}, endS, all)},
    {"wlan", "status.GetConnectState", Fault::Garbage, &WalkStatus,
     Walked({d1, "w1,W1,-2147483648,1,50", "w2,W2,-2147483648,1,50", n1}, endS, all)},
    {"wlan", "status.GetConnectState", Fault::Throw, &HandleStatus,
     Handled({d1, "w1,W1,0,1,50", "w2,W2,0,1,50", n1}, "3", "true", all)},
    {"wlan", "status.GetConnectState", Fault::Garbage, &HandleStatus,
     Handled({d1, "w1,W1,-2147483648,1,50", "w2,W2,-2147483648,1,50", n1}, "3", "true", all)},
    {"wlan", "status.GetConnectState", Fault::Throw, &RawHandleStatus,
     Handled({}, Thrown("wlan status.GetConnectState"), "true", "wlan")},
    {"wlan", "status.GetConnectType", Fault::Fail, &WalkStatus,
     Walked({d1, "w1,W1,2,0,50", "w2,W2,2,0,50", n1}, endS, all)},
    {"wlan", "status.GetConnectType", Fault::Throw, &WalkStatus,
     Walked({d1, "w1,W1,2,0,50", "w2,W2,2,0,50", n1}, endS, all)},
    {"wlan", "status.GetConnectType", Fault::Garbage, &WalkStatus,
     Walked({d1, "w1,W1,2,2147483647,50", "w2,W2,2,2147483647,50", n1}, endS, all)},
    {"wlan", "status.GetConnectType", Fault::Throw, &HandleStatus,
     Handled({d1, "w1,W1,2,0,50", "w2,W2,2,0,50", n1}, "3", "true", all)},
    {"wlan", "status.GetConnectType", Fault::Throw, &RawHandleStatus,
     Handled({}, Thrown("wlan status.GetConnectType"), "true", "wlan")},
    {"wlan", "status.GetSignalStrength", Fault::Fail, &WalkStatus,
     Walked({d1, "w1,W1,2,1,0", "w2,W2,2,1,0", n1}, endS, all)},
    {"wlan", "status.GetSignalStrength", Fault::Throw, &WalkStatus,
     Walked({d1, "w1,W1,2,1,0", "w2,W2,2,1,0", n1}, endS, all)},
    {"wlan", "status.GetSignalStrength", Fault::Garbage, &WalkStatus,
     Walked({d1, "w1,W1,2,1,-2147483648", "w2,W2,2,1,-2147483648", n1}, endS, all)},
    {"wlan", "status.GetSignalStrength", Fault::Throw, &HandleStatus,
     Handled({d1, "w1,W1,2,1,0", "w2,W2,2,1,0", n1}, "3", "true", all)},
    {"wlan", "status.GetSignalStrength", Fault::Throw, &RawHandleStatus,
     Handled({}, Thrown("wlan status.GetSignalStrength"), "true", "wlan")},

    // ---- the status set: Release. The merged set ends every back-end set, also past
    //      one that throws, and nothing reaches its caller; a back-end set of its own
    //      passes the exception out of CloseHandle ----
    {"dialup", "status.Release", Fault::Throw, &WalkStatus, Walked({d1, w1, w2, n1}, endS, "dialup!,wlan,ndis")},
    {"wlan", "status.Release", Fault::Throw, &WalkStatus, Walked({d1, w1, w2, n1}, endS, "dialup,wlan!,ndis")},
    {"wlan", "status.Release", Fault::Throw, &HandleStatus,
     Handled({d1, w1, w2, n1}, "3", "true", "dialup,wlan!,ndis")},
    {"wlan", "status.Release", Fault::Throw, &RawHandleStatus,
     Handled({w1, w2}, "3", Thrown("wlan status.Release"), "wlan!")},

    // ---- the device list: moves ----
    {"wlan", "devices.MoveFirst", Fault::Fail, &WalkDevices, Walked({dd1, dn1}, endD, all)},
    {"wlan", "devices.MoveFirst", Fault::Throw, &WalkDevices, Walked({dd1}, dw1, all)},
    {"wlan", "devices.MoveFirst", Fault::Garbage, &HandleDevices, Handled({dd1, dn1}, "3", "true", all)},
    {"wlan", "devices.MoveFirst", Fault::Throw, &HandleDevices, Handled({dd1}, "3", "true", all)},
    {"dialup", "devices.MoveFirst", Fault::Fail, &HandleDevices, Handled({dw1, dw2, dn1}, "3", "true", all)},
    {"wlan", "devices.MoveFirst", Fault::Throw, &RawHandleDevices,
     Handled({}, Thrown("wlan devices.MoveFirst"), "true", "wlan")},
    {"wlan", "devices.MoveNext", Fault::Fail, &WalkDevices, Walked({dd1, dw1, dn1}, endD, all)},
    {"wlan", "devices.MoveNext", Fault::Throw, &WalkDevices, Walked({dd1, dw1}, dw1, all)},
    {"wlan", "devices.MoveNext", Fault::Garbage, &HandleDevices, Handled({dd1, dw1, dn1}, "3", "true", all)},
    {"wlan", "devices.MoveNext", Fault::Throw, &HandleDevices, Handled({dd1, dw1}, "3", "true", all)},
    {"wlan", "devices.MoveNext", Fault::Throw, &RawHandleDevices,
     Handled({}, Thrown("wlan devices.MoveNext"), "true", "wlan")},

    // ---- the device list: getters. GetMac is the one that lets the exception through,
    //      to a direct caller and out of EnumNextHandle alike ----
    {"wlan", "devices.GetDeviceName", Fault::Fail, &WalkDevices,
     Walked({dd1, "null,t1,2,1,mw1", "null,t1,2,1,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetDeviceName", Fault::Throw, &WalkDevices,
     Walked({dd1, "null,t1,2,1,mw1", "null,t1,2,1,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetDeviceName", Fault::Garbage, &WalkDevices,
     Walked({dd1, "#1000,t1,2,1,mw1", "#1000,t1,2,1,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetDeviceName", Fault::Throw, &HandleDevices,
     Handled({dd1, "'',t1,2,1,mw1", "'',t1,2,1,mw2", dn1}, "3", "true", all)},
    {"wlan", "devices.GetDeviceName", Fault::Garbage, &HandleDevices,
     Handled({dd1, "#255,t1,2,1,mw1", "#255,t1,2,1,mw2", dn1}, "3", "true", all)},
    {"wlan", "devices.GetDeviceName", Fault::Throw, &RawHandleDevices,
     Handled({}, Thrown("wlan devices.GetDeviceName"), "true", "wlan")},
    {"wlan", "devices.GetDeviceType", Fault::Fail, &WalkDevices,
     Walked({dd1, "w1,null,2,1,mw1", "w2,null,2,1,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetDeviceType", Fault::Throw, &WalkDevices,
     Walked({dd1, "w1,null,2,1,mw1", "w2,null,2,1,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetDeviceType", Fault::Garbage, &WalkDevices,
     Walked({dd1, "w1,#1000,2,1,mw1", "w2,#1000,2,1,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetDeviceType", Fault::Throw, &HandleDevices,
     Handled({dd1, "w1,'',2,1,mw1", "w2,'',2,1,mw2", dn1}, "3", "true", all)},
    {"wlan", "devices.GetDeviceType", Fault::Garbage, &HandleDevices,
     Handled({dd1, "w1,#15,2,1,mw1", "w2,#15,2,1,mw2", dn1}, "3", "true", all)},
    {"wlan", "devices.GetDeviceType", Fault::Throw, &RawHandleDevices,
     Handled({}, Thrown("wlan devices.GetDeviceType"), "true", "wlan")},
    {"wlan", "devices.GetConnectState", Fault::Fail, &WalkDevices,
     Walked({dd1, "w1,t1,0,1,mw1", "w2,t1,0,1,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetConnectState", Fault::Throw, &WalkDevices,
     Walked({dd1, "w1,t1,0,1,mw1", "w2,t1,0,1,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetConnectState", Fault::Garbage, &HandleDevices,
     Handled({dd1, "w1,t1,-2147483648,1,mw1", "w2,t1,-2147483648,1,mw2", dn1}, "3", "true", all)},
    {"wlan", "devices.GetConnectState", Fault::Throw, &HandleDevices,
     Handled({dd1, "w1,t1,0,1,mw1", "w2,t1,0,1,mw2", dn1}, "3", "true", all)},
    {"wlan", "devices.GetConnectState", Fault::Throw, &RawHandleDevices,
     Handled({}, Thrown("wlan devices.GetConnectState"), "true", "wlan")},
    {"wlan", "devices.GetConnectType", Fault::Fail, &WalkDevices,
     Walked({dd1, "w1,t1,2,0,mw1", "w2,t1,2,0,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetConnectType", Fault::Throw, &WalkDevices,
     Walked({dd1, "w1,t1,2,0,mw1", "w2,t1,2,0,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetConnectType", Fault::Garbage, &WalkDevices,
     Walked({dd1, "w1,t1,2,2147483647,mw1", "w2,t1,2,2147483647,mw2", dn1}, endD, all)},
    {"wlan", "devices.GetConnectType", Fault::Throw, &HandleDevices,
     Handled({dd1, "w1,t1,2,0,mw1", "w2,t1,2,0,mw2", dn1}, "3", "true", all)},
    {"wlan", "devices.GetConnectType", Fault::Throw, &RawHandleDevices,
     Handled({}, Thrown("wlan devices.GetConnectType"), "true", "wlan")},
    {"wlan", "devices.GetMac", Fault::Fail, &WalkDevices,
     Walked({dd1, "w1,t1,2,1,null", "w2,t1,2,1,null", dn1}, endD, all)},
    {"wlan", "devices.GetMac", Fault::Throw, &WalkDevices,
     Walked({dd1, "w1,t1,2,1," + Thrown("wlan devices.GetMac"), "w2,t1,2,1," + Thrown("wlan devices.GetMac"), dn1},
            endD, all)},
    {"wlan", "devices.GetMac", Fault::Garbage, &WalkDevices,
     Walked({dd1, "w1,t1,2,1,#1000", "w2,t1,2,1,#1000", dn1}, endD, all)},
    {"wlan", "devices.GetMac", Fault::Fail, &HandleDevices,
     Handled({dd1, "w1,t1,2,1,''", "w2,t1,2,1,''", dn1}, "3", "true", all)},
    {"wlan", "devices.GetMac", Fault::Throw, &HandleDevices,
     Handled({dd1}, Thrown("wlan devices.GetMac"), "true", all)},
    {"wlan", "devices.GetMac", Fault::Garbage, &HandleDevices,
     Handled({dd1, "w1,t1,2,1,#63", "w2,t1,2,1,#63", dn1}, "3", "true", all)},
    {"wlan", "devices.GetMac", Fault::Throw, &RawHandleDevices,
     Handled({}, Thrown("wlan devices.GetMac"), "true", "wlan")},
    {"wlan", "devices.GetMac", Fault::Garbage, &RawHandleDevices,
     Handled({"w1,t1,2,1,#63", "w2,t1,2,1,#63"}, "3", "true", "wlan")},

    // ---- the device list: Release ----
    {"dialup", "devices.Release", Fault::Throw, &WalkDevices,
     Walked({dd1, dw1, dw2, dn1}, endD, "dialup!,wlan,ndis")},
    {"dialup", "devices.Release", Fault::Throw, &HandleDevices,
     Handled({dd1, dw1, dw2, dn1}, "3", "true", "dialup!,wlan,ndis")},
    {"wlan", "devices.Release", Fault::Throw, &RawHandleDevices,
     Handled({dw1, dw2}, "3", Thrown("wlan devices.Release"), "wlan!")},

    // ---- state events: the first record of the back-end's set, read once; a set that
    //      throws ends the event silently, odd answers arrive as they come (texts cut
    //      to 255 units); MoveNext is never asked ----
    {"wlan", "RegisterNetConnectEvent", Fault::Throw, &StateEvent, "none"},
    {"wlan", "status.MoveFirst", Fault::Fail, &StateEvent, "none"},
    {"wlan", "status.MoveFirst", Fault::Throw, &StateEvent, "none"},
    {"wlan", "status.MoveFirst", Fault::Garbage, &StateEvent, "none"},
    {"wlan", "status.MoveNext", Fault::Throw, &StateEvent, kState},
    {"wlan", "status.GetConnectState", Fault::Fail, &StateEvent, "cb:e1,E1,0,1,50"},
    {"wlan", "status.GetConnectState", Fault::Throw, &StateEvent, "none"},
    {"wlan", "status.GetConnectState", Fault::Garbage, &StateEvent, "cb:e1,E1,-2147483648,1,50"},
    {"wlan", "status.GetConnectType", Fault::Fail, &StateEvent, "cb:e1,E1,2,0,50"},
    {"wlan", "status.GetConnectType", Fault::Throw, &StateEvent, "none"},
    {"wlan", "status.GetConnectType", Fault::Garbage, &StateEvent, "cb:e1,E1,2,2147483647,50"},
    {"wlan", "status.GetSignalStrength", Fault::Fail, &StateEvent, "cb:e1,E1,2,1,0"},
    {"wlan", "status.GetSignalStrength", Fault::Throw, &StateEvent, "none"},
    {"wlan", "status.GetSignalStrength", Fault::Garbage, &StateEvent, "cb:e1,E1,2,1,-2147483648"},
    {"wlan", "status.GetDeviceName", Fault::Fail, &StateEvent, "cb:e1,'',2,1,50"},
    {"wlan", "status.GetDeviceName", Fault::Throw, &StateEvent, "none"},
    {"wlan", "status.GetDeviceName", Fault::Garbage, &StateEvent, "cb:e1,#255,2,1,50"},
    {"wlan", "status.GetProfileName", Fault::Fail, &StateEvent, "cb:'',E1,2,1,50"},
    {"wlan", "status.GetProfileName", Fault::Throw, &StateEvent, "none"},
    {"wlan", "status.GetProfileName", Fault::Garbage, &StateEvent, "cb:#255,E1,2,1,50"},
    {"wlan", "status.Release", Fault::Throw, &StateEvent, kState},
    // A callback that takes itself off the list and throws costs only its own call; the
    // next event finds the list without it.
    {"callback", "call", Fault::Throw, &StateEvent, kState + " " + kState + " booms=1"},

    // ---- messages: the back-end's text handed on unread; a null text calls nobody ----
    {"wlan", "OnConnectMessage", Fault::Fail, &MessageEvent, "none"},
    {"wlan", "OnConnectMessage", Fault::Garbage, &MessageEvent, "msg:#1000"},
    {"callback", "call", Fault::Throw, &MessageEvent, "msg:Lost msg:Lost booms=1"},

    // ---- carrier logic: only the lookups are guarded; the SIM's and the network
    //      plugin's own exceptions reach the caller; garbage is read within its buffer ----
    {"sim", "GetIMSI", Fault::Fail, &Imsi, "'' '' sim:GetIMSI,sim:GetIMSI"},
    {"sim", "GetIMSI", Fault::Throw, &Imsi,
     Thrown("sim GetIMSI") + " " + Thrown("sim GetIMSI") + " sim:GetIMSI!,sim:GetIMSI!"},
    {"sim", "GetIMSI", Fault::Garbage, &Imsi, "'999999999999999999999999' '99999' sim:GetIMSI,sim:GetIMSI"},
    {"sim", "GetIMSI", Fault::Fail, &Roam, "false sim:GetIMSI"},
    {"sim", "GetIMSI", Fault::Throw, &Roam, Thrown("sim GetIMSI") + " sim:GetIMSI!"},
    {"sim", "GetIMSI", Fault::Garbage, &Roam, "true sim:GetIMSI,netinfo:GetRegisteredNetwork"},
    {"netinfo", "GetRegisteredNetwork", Fault::Fail, &Roam, "false sim:GetIMSI,netinfo:GetRegisteredNetwork"},
    {"netinfo", "GetRegisteredNetwork", Fault::Throw, &Roam,
     Thrown("netinfo") + " sim:GetIMSI,netinfo:GetRegisteredNetwork!"},
    {"netinfo", "GetRegisteredNetwork", Fault::Garbage, &Roam, "true sim:GetIMSI,netinfo:GetRegisteredNetwork"},
};
// clang-format on

class FaultInjection : public ::testing::TestWithParam<Row> {
 protected:
  // Runs after a failed test body too, so one bad row does not upset those after it. The body's
  // Env went out of scope before this point, so the service and the platform of the row are
  // already gone.
  void TearDown() override {
    // Whatever a row did, the process-wide pointers are clean for the next one.
    ReleasePlugin();
    // Called on the class, as no platform object is left by now. It also applies to rows that
    // never installed a container, so it must be fit to run without an earlier Install.
    netconnect::test::SimPlatform::Uninstall();
  }
};

// One row is one test: prepare the surroundings, let the driver run, compare the text, take
// everything down and then count the record sets still alive. The inner block is there for that
// last step, since a count taken while the Env lives could include sets that are still rightly
// held.
TEST_P(FaultInjection, CallersSeeExactlyTheFailureAnswer) {
  const Row& row = GetParam();
  // Counted from here, so a set leaked by an earlier row of the same process is not blamed on this one.
  const std::size_t liveBefore = netconnect::sim::LiveRecordSets();
  // Stays empty until the driver has returned or thrown, and one of the two assignments below then
  // fills it.
  std::string seen;
  {
    // Outside the try on purpose or not, the effect is that an exception during the setup does not
    // become part of the compared text but fails the test through GoogleTest's own handling.
    Env env = Prepare(row);
    // Exceptions a caller is meant to see are described by the driver itself as "throw:...". What
    // arrives here has slipped past the driver, and no row expects a text with "escaped:", so it
    // shows up as a mismatch together with its message.
    try {
      seen = row.driver->run(env);
    } catch (const std::exception& e) {
      seen = std::string("escaped:") + e.what();
    }
    // An EXPECT and not an ASSERT, so after a mismatch the service is still destroyed here and the
    // check for unreleased sets still runs.
    EXPECT_EQ(seen, row.expected);
    // Destroys the service while its platform still stands, whatever the order of the members in
    // Env. If the driver has destroyed the service already, resetting the empty pointer does
    // nothing.
    env.service.reset();
  }
  // Compared with the count from the start and not with zero. If it was 2 before and is 3 now,
  // this row left one set behind. It stands after the block, when the service and the platform are
  // destroyed and have no more sets to give back.
  EXPECT_EQ(netconnect::sim::LiveRecordSets(), liveBefore) << "a back-end set was never released";
}

// Makes one test per entry of kRows, so a new row needs no further registration. GoogleTest
// evaluates the list when it is initialized in main, after the strings of this file are built. The
// lambda passes on only the row, as the names do not use its index; the full name reads
// Rows/FaultInjection.CallersSeeExactlyTheFailureAnswer/ and then TestName's result.
INSTANTIATE_TEST_SUITE_P(Rows, FaultInjection, ::testing::ValuesIn(kRows),
                         [](const auto& test) { return TestName(test.param); });

}  // namespace
