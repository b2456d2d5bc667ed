#include "backends/ndis/link_state.h"

#include <linux/if.h>

namespace netconnect::backends {

int NdisStateOf(const LinkFacts& link) {
  if (!link.adminUp) return kNdisDown;
  switch (link.operState) {
    case IF_OPER_UP:
      return kNdisUp;
    case IF_OPER_UNKNOWN:
      // Links without a carrier notion (tun, dummy) stay "unknown" while they work.
      return link.carrier ? kNdisUp : kNdisWaiting;
    case IF_OPER_DORMANT:
    case IF_OPER_TESTING:
      return kNdisWaiting;
    default:
      return link.carrier ? kNdisDown : kNdisWaiting;
  }
}

std::string DeviceTypeText(const std::string& kind, const std::string& sysfsType, const std::string& hardware) {
  std::string text = !kind.empty() ? kind : !sysfsType.empty() ? sysfsType : hardware;
  // The flat device record keeps 15 units of it.
  if (text.size() > 15) text.resize(15);
  return text;
}

}  // namespace netconnect::backends
