#pragma once
// What the back-end tells its sinks when NetworkManager's Wi-Fi side changes, found by
// comparing what the records said before with what they say now, so a resync after
// NetworkManager came back tells each final change once and nothing unchanged:
//
//   a device whose state changed (or that is new): its state, profile = device = interface
//   "SSID appeared: <ssid>" / "SSID gone: <ssid>" for networks coming into and out of sight
//   a status record whose state or device changed, or whose signal changed while it is
//     connected: that record; one newly listed only when it is not idle (a network merely
//     seen is told by its message); one no longer listed that was not idle: state 0
//   a device no longer there: state unavailable

#include <string>
#include <vector>

#include "backends/wlan_nm/wlan_view.h"

namespace netconnect::backends {

struct WlanEvent {
  enum class Kind { State, Message } kind;
  StatusRow row;
  std::string text;
};

std::vector<WlanEvent> EventsBetween(const WlanSnapshot& before, const WlanSnapshot& after);

}  // namespace netconnect::backends
