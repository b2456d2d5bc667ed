#pragma once
// What both fan-out programs share: a status record as a back-end reports it, the
// three ways of holding N callbacks (the service, a vector, a Boost.Signals2 signal)
// built alike, and the check that every callback ran for every event.

#include <benchmark/benchmark.h>
#include <netconnect/netconnect.h>

#include <boost/signals2/signal.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/callbacks.h"
#include "service/CNetConnectServiceImpl.h"

namespace netconnect::bench {

// All 1036 bytes, texts of typical length.
inline _ST_NETCONNECT_STATUS MakeRecord() {
  _ST_NETCONNECT_STATUS record;
  std::memset(&record, 0, sizeof record);
  const auto device = netconnect::FromUtf8("Mobile Broadband Modem 0");
  const auto profile = netconnect::FromUtf8("Operator profile 0");
  std::memcpy(record.szDeviceName, device.data(), device.size() * sizeof(unsigned short));
  std::memcpy(record.szProfileName, profile.data(), profile.size() * sizeof(unsigned short));
  record.nConnectState = 2;
  record.nConnectType = 1;
  record.nSignalStrength = 80;
  return record;
}

using Signal = boost::signals2::signal<bool(int, void*)>;

struct Receivers {
  explicit Receivers(std::size_t n) : functions(Callbacks(n)) {
    for (NetConnectCallBackFun f : functions) {
      service.RegisterNetConnectEvent(f);
      signal.connect(f);
    }
  }
  std::vector<NetConnectCallBackFun> functions;
  CNetConnectServiceImpl service;
  Signal signal;
};

// Fails the benchmark unless every callback ran once per event in this thread, and
// reports the callbacks as the items, so ns per callback can be read off.
inline void CheckCalls(benchmark::State& state, std::uint64_t before, std::size_t n) {
  if (!EveryCallbackRan(state, before, n)) state.SkipWithError("not every callback ran for every event");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
}

// The timed loop of every fan-out benchmark: `fire` sends one event to n callbacks per
// iteration; allocations are counted and every callback must have run.
template <typename Fire>
void MeasureEvents(benchmark::State& state, std::size_t n, Fire&& fire) {
  const std::uint64_t before = t_callbackCalls;
  {
    AllocationScope allocations(state);
    for (auto _ : state) fire();
  }
  CheckCalls(state, before, n);
}

}  // namespace netconnect::bench
