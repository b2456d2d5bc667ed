// OnConnectState end to end (record set, flat record, callbacks) against the floor that
// does the same required work: the getters through the interface, VELK_wcslen, zeroing
// and copying into the record, the callbacks under a JMutex walked as a list they may
// change, from a shared library of its own as the plugin library calls them. The same
// floor built into this program (near calls), with a plain loop over the callbacks, and
// filling the record with memcpy-level copies straight from the row and a bare call, are
// reference lines.
#include <benchmark/benchmark.h>
#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/callbacks.h"
#include "bench/floor_fill.h"
#include "bench/floors/floors.h"
#include "bench/vector_record_sets.h"
#include "service/CNetConnectServiceImpl.h"

namespace {

// One callback: the comparison is about what reaching the callbacks costs, and more
// callbacks would only add the fan-out measured on its own.
constexpr std::size_t kCallbacks = 1;

void BM_OnConnectState_Service(benchmark::State& state) {
  netconnect::bench::VectorStatusSet set(netconnect::bench::MakeStatusRows(1, 1));
  CNetConnectServiceImpl service;
  for (NetConnectCallBackFun f : netconnect::bench::Callbacks(kCallbacks)) service.RegisterNetConnectEvent(f);
  // Back-ends call the sink they registered: the INetConnectEvent interface.
  INetConnectEvent* sink = &service;
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) sink->OnConnectState(&set);
  }
  if (!netconnect::bench::EveryCallbackRan(state, before, kCallbacks)) {
    state.SkipWithError("not every event reached the callback");
  }
}
BENCHMARK(BM_OnConnectState_Service);

// `Floor(status, mutex, callbacks)` on the same set and callback, held as the floor takes them.
template <auto Floor, typename List>
void MeasureFloor(benchmark::State& state, List callbacks) {
  netconnect::bench::VectorStatusSet set(netconnect::bench::MakeStatusRows(1, 1));
  JMutex mutex;
  mutex.Init();
  INetConnectStatus* status = &set;
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  for (auto _ : state) Floor(status, mutex, callbacks);
  if (!netconnect::bench::EveryCallbackRan(state, before, kCallbacks)) {
    state.SkipWithError("not every event reached the callback");
  }
}

// The floor: the required work, with the callbacks walked as the list the service keeps
// (a callback may register or unregister from inside its call), from the floor library.
void BM_OnConnectState_Floor(benchmark::State& state) {
  MeasureFloor<netconnect::bench::FarOnConnectState>(
      state, netconnect::bench::CallbackListOf(netconnect::bench::Callbacks(kCallbacks)));
}
BENCHMARK(BM_OnConnectState_Floor);

// Reference: the same with a plain loop over the callbacks, which a callback must not change.
void BM_OnConnectState_PlainLoopFloor(benchmark::State& state) {
  MeasureFloor<netconnect::bench::FarOnConnectStatePlainLoop>(state, netconnect::bench::Callbacks(kCallbacks));
}
BENCHMARK(BM_OnConnectState_PlainLoopFloor);

// Reference: the floor built into this program, beside the set and the callback.
void BM_OnConnectState_NearFloor(benchmark::State& state) {
  MeasureFloor<netconnect::bench::NearOnConnectState>(
      state, netconnect::bench::CallbackListOf(netconnect::bench::Callbacks(kCallbacks)));
}
BENCHMARK(BM_OnConnectState_NearFloor);

// Reference: the row copied straight into the record, the callback called bare.
void BM_OnConnectState_MemcpyFill(benchmark::State& state) {
  netconnect::bench::VectorStatusSet set(netconnect::bench::MakeStatusRows(1, 1));
  const std::vector<NetConnectCallBackFun> callbacks = netconnect::bench::Callbacks(kCallbacks);
  alignas(64) _ST_NETCONNECT_STATUS record;
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  for (auto _ : state) {
    set.MoveFirst();
    const netconnect::bench::StatusRow& row = set.Row();
    netconnect::bench::FillStatusFloor(record, row.state, row.type, row.signal, row.deviceName.data(),
                                       row.deviceName.size(), row.profileName.data(), row.profileName.size());
    for (NetConnectCallBackFun f : callbacks) f(NETCONNECT_EVENT_STATE, &record);
    benchmark::ClobberMemory();
  }
  if (!netconnect::bench::EveryCallbackRan(state, before, kCallbacks)) {
    state.SkipWithError("not every event reached the callback");
  }
}
BENCHMARK(BM_OnConnectState_MemcpyFill);

}  // namespace
