// What `watch` costs the simulated platform per event, at three timeline lengths: the
// plugin loaded as the host loads it, a callback and a listener registered as watch
// registers them, and the three back-ends reporting state events from their threads.
// The simulator must stay flat: the time grows with the events, not with their square,
// and the heap it keeps does not grow with them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netconnect/netconnect.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "host/session/host_session.h"
#include "platform/siblings/sim_timeline.h"
#include "platform/siblings/sim_world.h"

namespace {

std::atomic<long long> g_heard{0};

bool Count(int /*code*/, void* /*data*/) {
  g_heard.fetch_add(1, std::memory_order_relaxed);
  return true;
}

class CountingListener final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus* status) override {
    if (status != nullptr && status->MoveFirst()) g_heard.fetch_add(1, std::memory_order_relaxed);
  }
  void OnConnectMessage(const unsigned short* /*text*/) override {}
};

netconnect::sim::Scenario StateEvents(std::size_t count) {
  netconnect::sim::Scenario scenario;
  const char* backends[] = {"dialup", "wlan", "ndis"};
  for (std::size_t i = 0; i < count; ++i) {
    netconnect::sim::TimelineEvent event;
    event.backend = backends[i % 3];
    event.records = {{"Office", "Modem", static_cast<int>(i % 4), 1, 70}};
    scenario.timeline.push_back(std::move(event));
  }
  return scenario;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_Watch(benchmark::State& state) {
  const auto events = static_cast<std::size_t>(state.range(0));
  netconnect::sim::World::Instance().Load(StateEvents(events));
  std::string error;
  auto session = netconnect::host::HostSession::Start({NC_BENCH_PLUGIN_PATH, NC_BENCH_SIBLING_DIR, {}}, error);
  if (!session) {
    state.SkipWithError(error.c_str());
    return;
  }
  CountingListener listener;
  session->Service()->RegisterNetConnectEvent(&Count);
  session->Service()->RegisterNetConnectEvent(&listener);
  g_heard = 0;
  const std::size_t heapBefore = HeapInUse();
  for (auto _ : state) {
    netconnect::sim::TimelinePlayer player;
    player.Start();
    if (!player.WaitUntilFinished(std::chrono::minutes(10))) state.SkipWithError("the timeline did not finish");
  }
  const std::size_t heapAfter = HeapInUse();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.counters["heap_growth_kb"] = static_cast<double>(heapAfter > heapBefore ? heapAfter - heapBefore : 0) / 1024.0;
  state.counters["journal_calls"] = static_cast<double>(netconnect::sim::World::Instance().Journal().size());
  // Each event reaches the callback (through the service) and the listener.
  if (g_heard.load() != 2 * static_cast<long long>(events) * static_cast<long long>(state.iterations())) {
    state.SkipWithError("not every event was heard twice");
  }
  session->Service()->UnRegisterNetConnectEvent(&listener);
  session->Service()->UnRegisterNetConnectEvent(&Count);
  session->Stop();
}
BENCHMARK(BM_Watch)->Arg(6000)->Arg(12000)->Arg(24000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
