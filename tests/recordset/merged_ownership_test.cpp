// Who ends what: a merged set's Release ends every back-end set once, in list
// order, and then the merged set itself, also when a back-end set's Release throws;
// its destructor alone ends nothing. Building a merged set that fails part way
// releases what it had gathered.
#include <ostream>
#include <string>
#include <vector>

#include "tests/recordset/twins.h"

namespace {

using netconnect::test::Names;
using netconnect::test::Records;
using netconnect::test::Twin;

// The "<set>.Release" calls of every back-end, as "backend" names in call order.
Names Releases(Twin twin) {
  // Each kind of back-end set writes its Release to the journal under its own name, so the twin
  // picks the one to look for.
  const std::string op = twin == Twin::Status ? "status.Release" : "devices.Release";
  Names who;
  for (const auto& call : netconnect::sim::World::Instance().Journal()) {
    if (call.op == op) who.push_back(call.sibling);
  }
  return who;
}

// A merged set that tells when it has been destroyed.
template <typename Merged>
class Probe final : public Merged {
 public:
  // The flag belongs to the test and must outlive the probe, which keeps only a reference to it.
  explicit Probe(bool& destroyed) : m_destroyed(destroyed) {}
  ~Probe() override { m_destroyed = true; }

 private:
  bool& m_destroyed;
};

// The SetPtr that comes back ends the probe through Release, not through delete. make_unique only
// builds the object; its release() hands the bare pointer over to the SetPtr.
netconnect::test::SetPtr NewProbe(Twin twin, bool& destroyed) {
  if (twin == Twin::Status)
    return netconnect::test::SetPtr(std::make_unique<Probe<CNetConnectStatusImpl>>(destroyed).release());
  return netconnect::test::SetPtr(std::make_unique<Probe<CNetConnectDeviceListImpl>>(destroyed).release());
}

struct ReleaseCase {
  const char* name;
  const char* throwing;  // the back-end whose set's Release throws; null for none
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's bytes.
void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.name; }

// Runs each twin against each ReleaseCase: two twins times four cases give eight tests.
class MergedRelease : public netconnect::test::TwinTest,
                      public ::testing::WithParamInterface<std::tuple<Twin, ReleaseCase>> {};

TEST_P(MergedRelease, EndsEveryBackendSetOnceInOrderThenItself) {
  const auto& [twin, c] = GetParam();
  auto scenario = netconnect::test::ScenarioOf(twin, Records({"d1"}), Records({"w1"}), Records({"n1"}));
  if (c.throwing != nullptr) {
    // Any name other than "dialup" and "wlan" ends up at NDIS, so a misspelt case would put the
    // fault there.
    netconnect::sim::BackendScenario& part = std::string(c.throwing) == "dialup" ? scenario.dialup
                                             : std::string(c.throwing) == "wlan" ? scenario.wlan
                                                                                 : scenario.ndis;
    // The key is the same operation name that Releases looks for. The journal is expected to hold
    // the throwing call too, so the list below is the same in all four cases.
    part.faults[twin == Twin::Status ? "status.Release" : "devices.Release"] = netconnect::sim::Fault::Throw;
  }
  Start(scenario);
  bool destroyed = false;
  auto merged = NewProbe(twin, destroyed);
  // The order of these adds is the order in which the sets must be released.
  for (const char* backend : {"dialup", "wlan", "ndis"}) netconnect::test::AddFrom(twin, *merged, backend);
  ASSERT_TRUE(merged->MoveFirst());

  // release() empties the SetPtr before Release ends the set. Calling Release through the pointer
  // while the SetPtr still held it would end the set a second time when the test returns.
  EXPECT_NO_THROW(merged.release()->Release());
  EXPECT_EQ(Releases(twin), (Names{"dialup", "wlan", "ndis"}));
  // The flag can still be read here, since it lives in the test and not in the probe that is gone.
  EXPECT_TRUE(destroyed);
}

INSTANTIATE_TEST_SUITE_P(
    BackendReleaseThrows, MergedRelease,
    ::testing::Combine(::testing::Values(Twin::Status, Twin::Devices),
                       ::testing::Values(ReleaseCase{"None", nullptr}, ReleaseCase{"First", "dialup"},
                                         ReleaseCase{"Middle", "wlan"}, ReleaseCase{"Last", "ndis"})),
    [](const auto& test) {
      // Gives names such as Status_Middle. GoogleTest accepts only letters, digits and underscores
      // here, and the names must differ from each other.
      return std::string(netconnect::test::TwinName(std::get<0>(test.param))) + "_" + std::get<1>(test.param).name;
    });

class MergedOwnership : public netconnect::test::TwinTest, public ::testing::WithParamInterface<Twin> {};

TEST_P(MergedOwnership, DestructorAloneReleasesNoBackendSet) {
  const Twin twin = GetParam();
  Start(netconnect::test::ScenarioOf(twin, Records({"d1"}), Records({}), Records({})));
  // Both interfaces derive from IRecordSet, so one pointer can end either kind of set after the
  // branches.
  IRecordSet* backendSet = nullptr;
  if (twin == Twin::Status) {
    // A plain unique_ptr: at the end of this block it deletes the merged set without calling its
    // Release, which is the case under test.
    auto merged = std::make_unique<CNetConnectStatusImpl>();
    INetConnectStatus* set = netconnect::sim::FindBackend("dialup")->GetConnectStatus();
    merged->AddNetConnectStatus(set);
    // Kept outside the block, because the merged set that also knows this pointer is destroyed at
    // the closing brace.
    backendSet = set;
  } else {
    auto merged = std::make_unique<CNetConnectDeviceListImpl>();
    INetConnectDeviceList* set = netconnect::sim::FindBackend("dialup")->GetDeviceList();
    merged->AddNetConnectDeviceList(set);
    backendSet = set;
  }
  // The merged set is already gone at this point, so a destructor that released its back-end sets
  // would show in the journal.
  EXPECT_TRUE(Releases(twin).empty());
  backendSet->Release();  // still ours to end
  EXPECT_EQ(Releases(twin), Names{"dialup"});
}

TEST_P(MergedOwnership, QueryIsReleasedWhole) {
  const Twin twin = GetParam();
  Start(netconnect::test::ScenarioOf(twin, Records({"d1"}), Records({"w1"}), Records({"n1"})));
  // reset() runs the SetPtr's deleter, which calls Release on the merged set. Nothing is walked
  // first, so the release must not depend on a MoveFirst.
  netconnect::test::Query(twin, *service).reset();
  EXPECT_EQ(Releases(twin), (Names{"dialup", "wlan", "ndis"}));
}

// A back-end throwing from its query: the service answers null and ends the sets it
// had gathered from the back-ends asked before.
TEST_P(MergedOwnership, FailedBuildReleasesWhatItGathered) {
  const Twin twin = GetParam();
  auto scenario = netconnect::test::ScenarioOf(twin, Records({"d1"}), Records({"w1"}), Records({"n1"}));
  // NDIS is asked last, so the sets of dial-up and WLAN have been gathered when it throws. It
  // never hands out a set itself and is therefore missing from the expected releases.
  scenario.ndis.faults[twin == Twin::Status ? "GetConnectStatus" : "GetDeviceList"] = netconnect::sim::Fault::Throw;
  Start(scenario);
  EXPECT_EQ(netconnect::test::Query(twin, *service), nullptr);
  EXPECT_EQ(Releases(twin), (Names{"dialup", "wlan"}));
}

TEST_P(MergedOwnership, ABackendAnsweringNullContributesNothing) {
  const Twin twin = GetParam();
  auto scenario = netconnect::test::ScenarioOf(twin, Records({"d1"}), Records({"w1"}), Records({"n1"}));
  // Unlike Throw, which makes the whole query answer null, Fail costs only WLAN's records: the
  // walk goes from d1 straight to n1.
  scenario.wlan.faults[twin == Twin::Status ? "GetConnectStatus" : "GetDeviceList"] = netconnect::sim::Fault::Fail;
  Start(scenario);
  auto merged = netconnect::test::Query(twin, *service);
  ASSERT_NE(merged, nullptr);
  Names seen;
  // MoveFirst gives the first answer and MoveNext the later ones, so the getters are read only
  // while the set stands on a record.
  for (bool more = merged->MoveFirst(); more; more = merged->MoveNext()) {
    seen.push_back(netconnect::test::CurrentName(twin, *merged));
  }
  EXPECT_EQ(seen, (Names{"d1", "n1"}));
}

// Dial-up is asked once, as type 0, never again for type 4; then WLAN, then NDIS.
TEST_P(MergedOwnership, BackendsAreAskedOnceEachInOrder) {
  const Twin twin = GetParam();
  // The back-ends are present with empty sets, so having no records is no reason to skip one.
  Start(netconnect::test::ScenarioOf(twin, Records({}), Records({}), Records({})));
  const std::string query = twin == Twin::Status ? "GetConnectStatus" : "GetDeviceList";
  auto merged = netconnect::test::Query(twin, *service);
  Names asked;
  for (const auto& call : netconnect::sim::World::Instance().Journal()) {
    // Repeats are kept: asking dial-up again for type 4 would show as a fourth name and fail the
    // comparison.
    if (call.op == query) asked.push_back(call.sibling);
  }
  EXPECT_EQ(asked, (Names{"dialup", "wlan", "ndis"}));
  // Building positions nothing: the caller starts with MoveFirst.
  for (const auto& call : netconnect::sim::World::Instance().Journal())
    EXPECT_EQ(call.op.find("MoveFirst"), std::string::npos);
}

TEST_P(MergedOwnership, WithoutAContainerTheSetIsEmptyNotNull) {
  const Twin twin = GetParam();
  Start({});
  // Done after Start, so the service already exists and only the query runs without the platform.
  netconnect::test::SimPlatform::Uninstall();
  auto merged = netconnect::test::Query(twin, *service);
  ASSERT_NE(merged, nullptr);
  // The set behaves like one whose back-ends have no records: both moves answer false, no error is
  // set, and the getters give the values they give past the last record.
  EXPECT_FALSE(merged->MoveFirst());
  EXPECT_FALSE(merged->MoveNext());
  EXPECT_EQ(merged->GetLastError(), 0);
  netconnect::test::ExpectDefaults(twin, *merged);
}

INSTANTIATE_TEST_SUITE_P(BothSets, MergedOwnership, ::testing::Values(Twin::Status, Twin::Devices),
                         [](const auto& test) { return std::string(netconnect::test::TwinName(test.param)); });

}  // namespace
