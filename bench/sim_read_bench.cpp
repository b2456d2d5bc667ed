// What the simulated back-ends spend building what they hand out from the scenario in
// force: a status or device set of N records (handed out and released unread: the walk
// itself is the journal's cost, not the scenario's), and a state event of one record
// reported to a sink that ignores it. A compact scenario must not make these slower.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/siblings/sim_backend.h"
#include "platform/siblings/sim_world.h"

namespace {

using netconnect::sim::BackendKind;
using netconnect::sim::SimBackend;
using netconnect::sim::World;

class IgnoringSink final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus* /*status*/) override {}
  void OnConnectMessage(const unsigned short* /*text*/) override {}
};

// Default-like records: texts of every length the scenarios use, some beyond the
// small-string buffer.
void LoadRecords(long long records) {
  netconnect::sim::Scenario scenario;
  for (long long i = 0; i < records; ++i) {
    scenario.wlan.status->push_back({"Profile " + std::to_string(i), "Wireless Adapter", 2, 1, 78});
    scenario.wlan.devices->push_back({"Wireless Adapter " + std::to_string(i), "WLAN", "00:1A:2B:3C:4D:5E", 2, 1});
  }
  World::Instance().Load(std::move(scenario));
  World::Instance().SetJournalLimit(0);
}

// Hands out a set of `state.range(0)` records and releases it, again and again.
template <typename Set>
void HandOut(benchmark::State& state, Set* (SimBackend::*handOut)()) {
  LoadRecords(state.range(0));
  SimBackend wlan(BackendKind::Wlan);
  for (auto _ : state) {
    Set* set = (wlan.*handOut)();
    benchmark::DoNotOptimize(set);
    set->Release();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SimGetConnectStatus(benchmark::State& state) { HandOut(state, &SimBackend::GetConnectStatus); }
BENCHMARK(BM_SimGetConnectStatus)->Arg(1000);

void BM_SimGetDeviceList(benchmark::State& state) { HandOut(state, &SimBackend::GetDeviceList); }
BENCHMARK(BM_SimGetDeviceList)->Arg(1000);

void BM_SimReportState(benchmark::State& state) {
  LoadRecords(0);
  SimBackend wlan(BackendKind::Wlan);
  IgnoringSink sink;
  wlan.RegisterNetConnectEvent(&sink);
  netconnect::sim::TimelineEvent event;
  event.backend = "wlan";
  event.records = {{"Office WLAN", "Wireless Adapter", 2, 1, 78}};
  for (auto _ : state) wlan.Report(event);
  wlan.UnRegisterNetConnectEvent(&sink);
}
BENCHMARK(BM_SimReportState);

}  // namespace
