// The fan-out of one connection state to N callbacks: SendCallBackFuns (re-entrancy
// safe, under the service's mutex) against a bare loop over a vector of the same
// function pointers, and against Boost.Signals2 with the same N; one thread, and four
// threads firing at once.
#include <benchmark/benchmark.h>
#include <netconnect/netconnect.h>

#include <boost/signals2/signal.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/callbacks.h"
#include "service/CNetConnectServiceImpl.h"

namespace {

// A status record as a back-end reports it: all 1036 bytes, texts of typical length.
_ST_NETCONNECT_STATUS MakeRecord() {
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

// The three ways of holding N callbacks, built alike.
struct Receivers {
  explicit Receivers(std::size_t n) : functions(netconnect::bench::Callbacks(n)) {
    for (NetConnectCallBackFun f : functions) {
      service.RegisterNetConnectEvent(f);
      signal.connect(f);
    }
  }
  std::vector<NetConnectCallBackFun> functions;
  CNetConnectServiceImpl service;
  Signal signal;
};

// Fails the benchmark unless every callback ran once per event in this thread.
void CheckCalls(benchmark::State& state, std::uint64_t before, std::size_t n) {
  const std::uint64_t expected = static_cast<std::uint64_t>(state.iterations()) * n;
  if (netconnect::bench::t_callbackCalls - before != expected)
    state.SkipWithError("not every callback ran for every event");
}

void BM_FanOut_SendCallBackFuns(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  _ST_NETCONNECT_STATUS record = MakeRecord();
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) {
      receivers.service.SendCallBackFuns(NETCONNECT_EVENT_STATE, &record);
    }
  }
  CheckCalls(state, before, n);
}
BENCHMARK(BM_FanOut_SendCallBackFuns)->Arg(1)->Arg(8)->Arg(64);

// The floor: the same function pointers called in a loop, nothing else.
void BM_FanOut_BareLoop(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  _ST_NETCONNECT_STATUS record = MakeRecord();
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  for (auto _ : state) {
    for (NetConnectCallBackFun f : receivers.functions) f(NETCONNECT_EVENT_STATE, &record);
    benchmark::ClobberMemory();
  }
  CheckCalls(state, before, n);
}
BENCHMARK(BM_FanOut_BareLoop)->Arg(1)->Arg(8)->Arg(64);

// Reference, no goal: the bare loop under a plain std::recursive_mutex, the least any
// walk costs that holds a recursive lock as the service must.
void BM_FanOut_RecursiveMutexLoop(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  std::recursive_mutex mutex;
  _ST_NETCONNECT_STATUS record = MakeRecord();
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    for (NetConnectCallBackFun f : receivers.functions) f(NETCONNECT_EVENT_STATE, &record);
  }
  CheckCalls(state, before, n);
}
BENCHMARK(BM_FanOut_RecursiveMutexLoop)->Arg(1)->Arg(8)->Arg(64);

void BM_FanOut_Signals2(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  _ST_NETCONNECT_STATUS record = MakeRecord();
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) {
      receivers.signal(NETCONNECT_EVENT_STATE, &record);
    }
  }
  CheckCalls(state, before, n);
}
BENCHMARK(BM_FanOut_Signals2)->Arg(1)->Arg(8)->Arg(64);

// Four threads firing at once into one service, or one signal: each thread reports its
// own event, as back-ends do from their own threads. The receivers are shared, made
// once (thread-safe static) for all runs.
constexpr std::size_t kThreadedCallbacks = 8;

Receivers& SharedReceivers() {
  static Receivers receivers(kThreadedCallbacks);
  return receivers;
}

void BM_FanOutThreads_SendCallBackFuns(benchmark::State& state) {
  Receivers& receivers = SharedReceivers();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) {
      receivers.service.SendCallBackFuns(NETCONNECT_EVENT_STATE, &record);
    }
  }
  CheckCalls(state, before, kThreadedCallbacks);
}
BENCHMARK(BM_FanOutThreads_SendCallBackFuns)->Threads(4)->UseRealTime();

void BM_FanOutThreads_Signals2(benchmark::State& state) {
  Receivers& receivers = SharedReceivers();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  const std::uint64_t before = netconnect::bench::t_callbackCalls;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) {
      receivers.signal(NETCONNECT_EVENT_STATE, &record);
    }
  }
  CheckCalls(state, before, kThreadedCallbacks);
}
BENCHMARK(BM_FanOutThreads_Signals2)->Threads(4)->UseRealTime();

}  // namespace
