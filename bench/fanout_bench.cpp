// The fan-out of one connection state to N callbacks in one thread: SendCallBackFuns
// against the floor that does the same required work (lock the same JMutex, call the
// same function pointers in a loop, unlock) from a shared library of its own, as the
// plugin library calls them, and against Boost.Signals2 with the same N. The same loop
// in this program (near calls), the bare loop, a plain recursive mutex and the library's
// own CallbackList walk compiled here are reference lines: they show where the time goes.
// Threads fire in a program of their own (fanout_threads_bench.cpp).
#include <benchmark/benchmark.h>
#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "bench/fanout_receivers.h"
#include "bench/floors/floor_bodies.h"
#include "bench/floors/floors.h"
#include "service/callback_list.h"

namespace {

using netconnect::bench::MakeRecord;
using netconnect::bench::MeasureEvents;
using netconnect::bench::Receivers;

void BM_FanOut_SendCallBackFuns(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, n, [&] { receivers.service.SendCallBackFuns(NETCONNECT_EVENT_STATE, &record); });
}
BENCHMARK(BM_FanOut_SendCallBackFuns)->Arg(1)->Arg(8)->Arg(64)->Arg(512);

// The callbacks walked under one JMutex by `walk(mutex, functions, record)`.
template <typename Walk>
void MeasureUnderJMutex(benchmark::State& state, Walk&& walk) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  JMutex mutex;
  mutex.Init();
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, n, [&] { walk(mutex, receivers.functions, record); });
}

// The floor: what any walk must do that holds the service's lock for the whole walk,
// calling across libraries as the service does.
void BM_FanOut_JMutexLoop(benchmark::State& state) {
  MeasureUnderJMutex(
      state, [](JMutex& mutex, const std::vector<NetConnectCallBackFun>& functions, _ST_NETCONNECT_STATUS& record) {
        netconnect::bench::FarFanOut(mutex, functions.data(), functions.size(), NETCONNECT_EVENT_STATE, &record);
      });
}
BENCHMARK(BM_FanOut_JMutexLoop)->Arg(1)->Arg(8)->Arg(64)->Arg(512);

// Reference: the same loop in this program, beside the callbacks.
void BM_FanOut_JMutexLoopNear(benchmark::State& state) {
  MeasureUnderJMutex(
      state, [](JMutex& mutex, const std::vector<NetConnectCallBackFun>& functions, _ST_NETCONNECT_STATUS& record) {
        mutex.Lock();
        for (NetConnectCallBackFun f : functions) f(NETCONNECT_EVENT_STATE, &record);
        mutex.Unlock();
      });
}
BENCHMARK(BM_FanOut_JMutexLoopNear)->Arg(8)->Arg(64);

// N callbacks in the library's CallbackList, its JMutex and the record they are handed.
struct CallbackListSetUp {
  explicit CallbackListSetUp(std::size_t n) : list(netconnect::bench::CallbackListOf(netconnect::bench::Callbacks(n))) {
    mutex.Init();
  }
  netconnect::CallbackList<NetConnectCallBackFun> list;
  JMutex mutex;
  _ST_NETCONNECT_STATUS record = MakeRecord();
};

// Reference: the library's CallbackList walk and its per-callback catch, compiled here
// under the same JMutex. Beside SendCallBackFuns it shows what the library's own build
// of the same code costs.
void BM_FanOut_CallbackListHere(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  CallbackListSetUp s(n);
  MeasureEvents(state, n, [&] {
    benchmark::DoNotOptimize(netconnect::CallEach(s.mutex, s.list, NETCONNECT_EVENT_STATE, &s.record));
  });
}
BENCHMARK(BM_FanOut_CallbackListHere)->Arg(8)->Arg(64);

// The floor: the walk a list that callbacks may change from inside their call needs
// (re-read by index, removed entries marked and skipped), in the floor library (far
// calls), under the same JMutex; beside SendCallBackFuns it leaves what the service adds.
void BM_FanOut_CallbackListFar(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  CallbackListSetUp s(n);
  MeasureEvents(state, n, [&] {
    benchmark::DoNotOptimize(
        netconnect::bench::FarCallbackListFanOut(s.mutex, s.list, NETCONNECT_EVENT_STATE, &s.record));
  });
}
BENCHMARK(BM_FanOut_CallbackListFar)->Arg(8)->Arg(64);

// Reference: the same function pointers called in a loop, nothing else.
void BM_FanOut_BareLoop(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, n, [&] {
    for (NetConnectCallBackFun f : receivers.functions) f(NETCONNECT_EVENT_STATE, &record);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FanOut_BareLoop)->Arg(1)->Arg(8)->Arg(64);

// Reference: the bare loop under a plain std::recursive_mutex, without the call into
// the common library that JMutex adds.
void BM_FanOut_RecursiveMutexLoop(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  std::recursive_mutex mutex;
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, n, [&] {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    for (NetConnectCallBackFun f : receivers.functions) f(NETCONNECT_EVENT_STATE, &record);
  });
}
BENCHMARK(BM_FanOut_RecursiveMutexLoop)->Arg(8)->Arg(64);

void BM_FanOut_Signals2(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Receivers receivers(n);
  _ST_NETCONNECT_STATUS record = MakeRecord();
  MeasureEvents(state, n, [&] { receivers.signal(NETCONNECT_EVENT_STATE, &record); });
}
BENCHMARK(BM_FanOut_Signals2)->Arg(8)->Arg(64);

}  // namespace
