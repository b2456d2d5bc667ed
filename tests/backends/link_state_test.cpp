// The state numbers the network-interface back-end reports for each kernel link state:
// one row per branch of the mapping, and the neighbours that must not share it.
#include "backends/ndis/link_state.h"

#include <gtest/gtest.h>
#include <linux/if.h>

#include <ostream>

#include "tests/backends/case_label.h"

namespace netconnect::backends {
namespace {

struct StateCase {
  const char* label;
  LinkFacts facts;
  int state;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.label; }

class NdisStateOfLink : public ::testing::TestWithParam<StateCase> {};

TEST_P(NdisStateOfLink, IsTheStateTheBackEndReports) { EXPECT_EQ(NdisStateOf(GetParam().facts), GetParam().state); }

INSTANTIATE_TEST_SUITE_P(
    EveryBranch, NdisStateOfLink,
    ::testing::Values(
        // Administratively down wins over whatever the kernel says of the carrier.
        StateCase{"admin_down_with_carrier_up", {false, true, IF_OPER_UP}, kNdisDown},
        StateCase{"admin_down_without_carrier", {false, false, IF_OPER_DOWN}, kNdisDown},
        StateCase{"admin_down_unknown_with_carrier", {false, true, IF_OPER_UNKNOWN}, kNdisDown},
        // Operationally up.
        StateCase{"up_and_running", {true, true, IF_OPER_UP}, kNdisUp},
        StateCase{"up_reported_without_carrier_flag", {true, false, IF_OPER_UP}, kNdisUp},
        // Unknown: a link without a carrier notion (tun, dummy) works while it has one.
        StateCase{"unknown_with_carrier", {true, true, IF_OPER_UNKNOWN}, kNdisUp},
        StateCase{"unknown_without_carrier", {true, false, IF_OPER_UNKNOWN}, kNdisWaiting},
        // Dormant and testing wait, carrier or not.
        StateCase{"dormant_with_carrier", {true, true, IF_OPER_DORMANT}, kNdisWaiting},
        StateCase{"dormant_without_carrier", {true, false, IF_OPER_DORMANT}, kNdisWaiting},
        StateCase{"testing_with_carrier", {true, true, IF_OPER_TESTING}, kNdisWaiting},
        StateCase{"testing_without_carrier", {true, false, IF_OPER_TESTING}, kNdisWaiting},
        // Every other operational state: down with a carrier, waiting for one without.
        StateCase{"oper_down_with_carrier", {true, true, IF_OPER_DOWN}, kNdisDown},
        StateCase{"oper_down_no_carrier_yet", {true, false, IF_OPER_DOWN}, kNdisWaiting},
        StateCase{"lower_layer_down_peer_down", {true, false, IF_OPER_LOWERLAYERDOWN}, kNdisWaiting},
        StateCase{"lower_layer_down_with_carrier", {true, true, IF_OPER_LOWERLAYERDOWN}, kNdisDown},
        StateCase{"not_present", {true, false, IF_OPER_NOTPRESENT}, kNdisWaiting},
        StateCase{"unlisted_value_with_carrier", {true, true, 200}, kNdisDown}),
    netconnect::test::CaseLabel{});

}  // namespace
}  // namespace netconnect::backends
