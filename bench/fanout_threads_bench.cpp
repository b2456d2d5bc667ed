// Four threads firing at once into one service, or one Boost.Signals2 signal, with the
// same 8 callbacks: each thread reports its own event, as back-ends do from their own
// threads. The floor is the walk of a list callbacks may change under one shared
// JMutex, from the floor library, as in the single-threaded fan-out. A program of its
// own: glibc's locks take a cheaper path until a process starts its first thread, so
// single-threaded comparisons must not share a process with this one.
#include <benchmark/benchmark.h>
#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include <cstddef>

#include "bench/fanout_receivers.h"
#include "bench/floors/floors.h"

namespace {

using netconnect::bench::MakeRecord;
using netconnect::bench::MeasureEvents;
using netconnect::bench::Receivers;

constexpr std::size_t kCallbacks = 8;

// Made once (thread-safe static) and shared by every thread of every run.
Receivers& SharedReceivers() {
  static Receivers receivers(kCallbacks);
  return receivers;
}

// The callbacks as the list the service keeps (callbacks may change it from inside
// their call), shared by every thread of every run and walked under SharedMutex().
netconnect::CallbackList<NetConnectCallBackFun>& SharedCallbackList() {
  static netconnect::CallbackList<NetConnectCallBackFun> list =
      netconnect::bench::CallbackListOf(SharedReceivers().functions);
  return list;
}

// The floor's one lock, as the service has one.
JMutex& SharedMutex() {
  struct Shared {
    Shared() { mutex.Init(); }
    JMutex mutex;
  };
  static Shared shared;
  return shared.mutex;
}

void BM_FanOutThreads_SendCallBackFuns(benchmark::State& state) {
  Receivers& receivers = SharedReceivers();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, kCallbacks, [&] { receivers.service.SendCallBackFuns(NETCONNECT_EVENT_STATE, &record); });
}
BENCHMARK(BM_FanOutThreads_SendCallBackFuns)->Threads(4)->UseRealTime();

// The floor: every thread walks the one list under the one JMutex, as the service must
// walk a list that callbacks may change, in the floor library (far calls).
void BM_FanOutThreads_CallbackListFar(benchmark::State& state) {
  netconnect::CallbackList<NetConnectCallBackFun>& list = SharedCallbackList();
  JMutex& mutex = SharedMutex();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, kCallbacks, [&] {
    benchmark::DoNotOptimize(netconnect::bench::FarCallbackListFanOut(mutex, list, NETCONNECT_EVENT_STATE, &record));
  });
}
BENCHMARK(BM_FanOutThreads_CallbackListFar)->Threads(4)->UseRealTime();

// Reference: every thread locks the one JMutex, calls the same function pointers in a
// loop and unlocks (a loop a callback must not change).
void BM_FanOutThreads_JMutexLoop(benchmark::State& state) {
  Receivers& receivers = SharedReceivers();
  JMutex& mutex = SharedMutex();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, kCallbacks, [&] {
    netconnect::bench::FarFanOut(mutex, receivers.functions.data(), receivers.functions.size(), NETCONNECT_EVENT_STATE,
                                 &record);
  });
}
BENCHMARK(BM_FanOutThreads_JMutexLoop)->Threads(4)->UseRealTime();

void BM_FanOutThreads_Signals2(benchmark::State& state) {
  Receivers& receivers = SharedReceivers();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, kCallbacks, [&] { receivers.signal(NETCONNECT_EVENT_STATE, &record); });
}
BENCHMARK(BM_FanOutThreads_Signals2)->Threads(4)->UseRealTime();

}  // namespace
