// OnConnectState end to end (record set, flat record, callbacks) against the floor that
// does the same required work: the getters through the interface, VELK_wcslen, zeroing
// and copying into the record, the callbacks under a JMutex, from a shared library of
// its own as the plugin library calls them. The same floor built into this program
// (near calls), and filling the record with memcpy-level copies straight from the row
// and a bare call, are reference lines.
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

template <auto Floor>
void MeasureFloor(benchmark::State& state) {
  netconnect::bench::VectorStatusSet set(netconnect::bench::MakeStatusRows(1, 1));
  const std::vector<NetConnectCallBackFun> callbacks = netconnect::bench::Callbacks(kCallbacks);
  JMutex mutex;
  mutex.Init();
  INetConnectStatus* status = &set;
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  for (auto _ : state) Floor(status, mutex, callbacks);
  if (!netconnect::bench::EveryCallbackRan(state, before, kCallbacks)) {
    state.SkipWithError("not every event reached the callback");
  }
}

void BM_OnConnectState_Floor(benchmark::State& state) { MeasureFloor<netconnect::bench::FarOnConnectState>(state); }
BENCHMARK(BM_OnConnectState_Floor);

// Reference: the same floor built into this program, beside the set and the callback.
void BM_OnConnectState_NearFloor(benchmark::State& state) {
  MeasureFloor<netconnect::bench::NearOnConnectState>(state);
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
