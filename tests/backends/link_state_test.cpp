// The state numbers the network-interface back-end reports for each kernel link state.
#include "backends/ndis/link_state.h"

#include <gtest/gtest.h>
#include <linux/if.h>

namespace netconnect::backends {
namespace {

struct StateCase {
  const char* label;
  LinkFacts facts;
  int state;
};

TEST(NdisStateOf, MapsWhatTheKernelSaysOfALink) {
  const StateCase cases[] = {
      {"administratively down, though the carrier is up", {false, true, IF_OPER_UP}, kNdisDown},
      {"administratively down without carrier", {false, false, IF_OPER_DOWN}, kNdisDown},
      {"up and running", {true, true, IF_OPER_UP}, kNdisUp},
      {"unknown with carrier (tun, dummy)", {true, true, IF_OPER_UNKNOWN}, kNdisUp},
      {"unknown without carrier", {true, false, IF_OPER_UNKNOWN}, kNdisWaiting},
      {"dormant (waiting for authentication)", {true, true, IF_OPER_DORMANT}, kNdisWaiting},
      {"testing", {true, true, IF_OPER_TESTING}, kNdisWaiting},
      {"up, no carrier yet, operational state still down", {true, false, IF_OPER_DOWN}, kNdisWaiting},
      {"lower layer down (a veth whose peer is down)", {true, false, IF_OPER_LOWERLAYERDOWN}, kNdisWaiting},
      {"operational state down with carrier", {true, true, IF_OPER_DOWN}, kNdisDown},
      {"not present", {true, false, IF_OPER_NOTPRESENT}, kNdisWaiting},
  };
  for (const auto& c : cases) EXPECT_EQ(NdisStateOf(c.facts), c.state) << c.label;
}

}  // namespace
}  // namespace netconnect::backends
