// SIMs and networks whose codes have five or six digits, through the real ModemManager:
// the roles hand on the IMSI and the operator code whole, as mmcli shows them, and
// netconnect-host --real roaming decides on them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/host/run_host.h"
#include "tests/modem_mm/mm_daemon.h"
#include "tests/modem_mm/mm_role_probes.h"

namespace netconnect::test {
namespace {

struct CodesCase {
  const char* name;
  const char* imsi;
  PeerNetwork network;
  bool roaming;  // netconnect-host's decision
};

class MmCodes : public MmDaemonFixture, public ::testing::WithParamInterface<CodesCase> {
 public:
  // The IMSI is read once, when ModemManager sets the modem up: the suite ends with the
  // daemon set up afresh on the SIM the other suites expect.
  static void TearDownTestSuite() { SetUpSim(kDefaultImsi); }
  // ModemManager set up again only when the SIM changes: the cases share their SIMs.
  static void SetUpSim(const std::string& imsi) {
    if (Mmcli("-i 0")["sim.properties.imsi"] == imsi) return;
    Peer().SetImsi(imsi);
    s_ready = StartDaemon();
  }
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_P(MmCodes, RolesHandOnWholeCodesAsMmcliShowsThemAndRoamingDecides) {
  const CodesCase& c = GetParam();
  Peer().SetNetwork(c.network);
  SetUpSim(c.imsi);
  ASSERT_TRUE(s_ready);
  Announce(c.network.registration);
  const auto modem = MmcliOnceShowing("modem.3gpp.operator-code", c.network.code);
  const auto sim = Mmcli("-i 0");
  ASSERT_EQ(sim.at("sim.properties.imsi"), c.imsi);
  ASSERT_EQ(modem.at("modem.3gpp.operator-code"), c.network.code);

  {
    Roles roles;
    EXPECT_EQ(Imsi(roles.sim), sim.at("sim.properties.imsi"));
    EXPECT_EQ(Code(roles.network), modem.at("modem.3gpp.operator-code"));
  }
  const HostResult roaming = RunHost(NC_TEST_HOST, {"--real", "--json", "roaming"},
                                     {"NETCONNECT_MODEM_PORT=", "NETCONNECT_DATA_DIR=/nonexistent/netconnect-test"});
  ASSERT_EQ(roaming.exitCode, 0) << roaming.err << roaming.out;
  const auto lines = roaming.OutLines();
  ASSERT_FALSE(lines.empty());
  const nlohmann::json answer = nlohmann::json::parse(lines.back(), nullptr, false);
  // The decision reads five digits of each: a prefix of what ModemManager holds.
  EXPECT_TRUE(StartsWith(sim.at("sim.properties.imsi"), answer.value("home_code", "-"))) << roaming.out;
  EXPECT_TRUE(StartsWith(c.network.code, answer.value("network_code", "-"))) << roaming.out;
  EXPECT_EQ(answer.value("roaming", !c.roaming), c.roaming) << roaming.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MmCodes,
    ::testing::Values(CodesCase{"five_digit_home", "262011234567890", {1, "26201", "Alpha Mobile"}, false},
                      CodesCase{
                          "five_digit_sim_on_six_digit_network", "262011234567890", {5, "310260", "Zeta US"}, true},
                      CodesCase{"six_digit_home", "310410123456789", {1, "310410", "Delta US"}, false},
                      CodesCase{"six_digit_sim_abroad", "310410123456789", {5, "23415", "Epsilon UK"}, true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace netconnect::test
