#pragma once
// The public operations a fault row drives, each as a function that runs them over
// the simulated platform and describes, as one line of text, everything a caller
// could observe: the answers, the records read, which sibling calls were made (a
// "!" marks one that threw), which back-end sets were released. Any exception that
// reaches a caller shows up in the text as "throw:<what>".

#include <memory>
#include <string>

#include "platform/siblings/scenario.h"
#include "service/CNetConnectServiceImpl.h"
#include "tests/support/sim_platform.h"

namespace netconnect::test::faults {

// What a row sets up besides the scenario itself.
struct Setup {
  bool container = true;          // false: the host never hands a container over
  std::string throwingLookup;     // role whose every lookup through the container throws
  bool throwingCallback = false;  // one that unregisters itself and throws comes first
  netconnect::sim::Fault message = netconnect::sim::Fault::None;  // Fail: a null message; Garbage: a 1000-unit one
};

struct Env {
  std::unique_ptr<SimPlatform> platform;
  std::unique_ptr<CNetConnectServiceImpl> service;  // made without Init; drivers that need it call it
  Setup setup;
  IPluginContainer* Container() { return setup.container ? &platform->Container() : nullptr; }
};

using DriverFn = std::string (*)(Env&);

struct Driver {
  const char* name;
  DriverFn run;
};

// The plugin's whole lifecycle: CreatePlugin, SetPluginContainer, Init,
// QueryInterface(16385), OnDestroy, ReleasePlugin.
extern const Driver Lifecycle;
// Connect with a block and the type; the result and the sibling calls it made.
extern const Driver Connect0, Connect1, Connect2, Connect4;
extern const Driver Disconnect0, Disconnect1, Disconnect2;
// Connect (type of the row's back-end), then CancelConnect.
extern const Driver Cancel0, Cancel1, Cancel2;
extern const Driver IsReady0;
// A listener object registered and unregistered; the back-ends' sink counts after each.
extern const Driver Listener;
// The merged sets walked with MoveFirst/MoveNext and every getter, then Release.
extern const Driver WalkStatus, WalkDevices;
// The merged sets walked through the handle table: SaveHandle, EnumInitHandle,
// EnumNextHandle while 1, CloseHandle.
extern const Driver HandleStatus, HandleDevices;
// The WLAN back-end's own set (not merged) walked through the handle table.
extern const Driver RawHandleStatus, RawHandleDevices;
// The service initialised with a recording callback; WLAN reports a state of two
// records (or a message) to its sinks.
extern const Driver StateEvent, MessageEvent;
// GetIMSINumber(0) and GetIMSINumber(5).
extern const Driver Imsi;
// CheckRoamFromIMSI with the platform's container (null when the row has none).
extern const Driver Roam;

}  // namespace netconnect::test::faults
