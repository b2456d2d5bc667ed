#pragma once
// The state numbers the network-interface back-end reports, from what the kernel says
// of a link:
//
//   0  down: administratively down, or up with the operational state down
//   1  waiting: administratively up but without carrier, dormant, or testing
//   2  up: the operational state is up, or unknown with carrier (tun, dummy, loopback)
//
// -1 (the record carries no state) is never used by this back-end.

#include <cstdint>
#include <string>

namespace netconnect::backends {

enum NdisState : int { kNdisDown = 0, kNdisWaiting = 1, kNdisUp = 2 };

// What Connect and Disconnect set a link to: administratively up or down.
enum class AdminState { Down, Up };

struct LinkFacts {
  bool adminUp = false;
  bool carrier = false;
  std::uint8_t operState = 0;  // IF_OPER_* of <linux/if.h>
};

int NdisStateOf(const LinkFacts& link);

// The device type text: the link's kind ("veth", "bridge", "tun"), else "wlan" or
// "wwan" from the device's sysfs type, else the hardware type's name ("ether").
std::string DeviceTypeText(const std::string& kind, const std::string& sysfsType, const std::string& hardware);

}  // namespace netconnect::backends
