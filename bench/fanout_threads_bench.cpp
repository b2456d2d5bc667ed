// Four threads firing at once into one service, or one Boost.Signals2 signal, with the
// same 8 callbacks: each thread reports its own event, as back-ends do from their own
// threads. A program of its own: glibc's locks take a cheaper path until a process
// starts its first thread, so single-threaded comparisons must not share a process
// with this one.
#include <benchmark/benchmark.h>
#include <netconnect/netconnect.h>

#include <cstddef>
#include <cstdint>

#include "bench/alloc_counter.h"
#include "bench/fanout_receivers.h"

namespace {

using netconnect::bench::CheckCalls;
using netconnect::bench::MakeRecord;
using netconnect::bench::Receivers;
using netconnect::bench::t_callbackCalls;

constexpr std::size_t kCallbacks = 8;

// Made once (thread-safe static) and shared by every thread of every run.
Receivers& SharedReceivers() {
  static Receivers receivers(kCallbacks);
  return receivers;
}

void BM_FanOutThreads_SendCallBackFuns(benchmark::State& state) {
  Receivers& receivers = SharedReceivers();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  const std::uint64_t before = t_callbackCalls;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) {
      receivers.service.SendCallBackFuns(NETCONNECT_EVENT_STATE, &record);
    }
  }
  CheckCalls(state, before, kCallbacks);
}
BENCHMARK(BM_FanOutThreads_SendCallBackFuns)->Threads(4)->UseRealTime();

void BM_FanOutThreads_Signals2(benchmark::State& state) {
  Receivers& receivers = SharedReceivers();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  const std::uint64_t before = t_callbackCalls;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) {
      receivers.signal(NETCONNECT_EVENT_STATE, &record);
    }
  }
  CheckCalls(state, before, kCallbacks);
}
BENCHMARK(BM_FanOutThreads_Signals2)->Threads(4)->UseRealTime();

}  // namespace
