#pragma once
// What a host needs to know of the real back-ends to show and drive them: the names of
// their state numbers, the layout of the network back-end's Connect block and the
// meaning of its GetLastError codes.

#include <string_view>

#include "backends/modem/dialup_state.h"
#include "backends/ndis/link_state.h"
#include "backends/ndis/netlink_links.h"
#include "backends/wlan_nm/wlan_facts.h"

namespace netconnect::backends {

// Whether the library is the network back-end, whose Connect block is a NUL-terminated
// UTF-16 interface name.
inline bool IsRealNdisBackend(std::string_view library) { return library.ends_with("/libreal_ndis.so"); }

// The reason of the network back-end's GetLastError code; null for 0 and unknown codes.
inline const char* NdisErrorText(int code) {
  switch (code) {
    case kNdisNoPermission:
      return "no permission: bringing a link up or down needs CAP_NET_ADMIN";
    case kNdisNoSuchLink:
      return "no interface of that name";
    case kNdisBadParameter:
      return "the parameter block holds no interface name";
    case kNdisNetlinkFailed:
      return "the kernel could not be asked over netlink";
    default:
      return nullptr;
  }
}

// The name of `state` as reported by the back-end library at `library` (its file name
// decides: libreal_ndis.so, libreal_modem_dialup.so, libreal_wlan_nm.so); null for any
// other library or number.
inline const char* RealBackendStateName(std::string_view library, int state) {
  if (library.ends_with("/libreal_wlan_nm.so")) return WlanStateName(state);
  if (IsRealNdisBackend(library)) {
    switch (state) {
      case kNdisDown:
        return "down";
      case kNdisWaiting:
        return "waiting";
      case kNdisUp:
        return "up";
      default:
        return nullptr;
    }
  }
  if (library.ends_with("/libreal_modem_dialup.so")) {
    switch (state) {
      case kDialupIdle:
        return "not registered";
      case kDialupSearching:
        return "searching";
      case kDialupHome:
        return "home";
      case kDialupRoaming:
        return "roaming";
      case kDialupConnected:
        return "connected";
      default:
        return nullptr;
    }
  }
  return nullptr;
}

}  // namespace netconnect::backends
