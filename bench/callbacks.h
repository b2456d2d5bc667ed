#pragma once
// The callbacks the fan-out benchmarks register: eight distinct functions, used in
// turn, so that a list of N holds each several times as real registrations do. Each
// reads the status record it is given and counts its call for the calling thread, so a
// benchmark can check that every callback ran for every event.

#include <benchmark/benchmark.h>
#include <netconnect/netconnect.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "service/callback_list.h"

namespace netconnect::bench {

inline thread_local std::uint64_t t_callbackCalls = 0;

template <int K>
bool StatusCallback(int code, void* data) {
  ++t_callbackCalls;
  const auto* record = static_cast<const _ST_NETCONNECT_STATUS*>(data);
  benchmark::DoNotOptimize(record->nConnectState + code + K);
  return true;
}

inline constexpr std::array<NetConnectCallBackFun, 8> kCallbacks = {
    StatusCallback<0>, StatusCallback<1>, StatusCallback<2>, StatusCallback<3>,
    StatusCallback<4>, StatusCallback<5>, StatusCallback<6>, StatusCallback<7>};

// Whether `perEvent` callbacks ran in this thread for each iteration of `state` since
// t_callbackCalls read `before`.
inline bool EveryCallbackRan(const benchmark::State& state, std::uint64_t before, std::size_t perEvent) {
  return t_callbackCalls - before == static_cast<std::uint64_t>(state.iterations()) * perEvent;
}

// N callbacks, the eight functions in turn.
inline std::vector<NetConnectCallBackFun> Callbacks(std::size_t n) {
  std::vector<NetConnectCallBackFun> list(n);
  for (std::size_t i = 0; i < n; ++i) list[i] = kCallbacks[i % kCallbacks.size()];
  return list;
}

// The same callbacks held as the list the service keeps, which they may change from
// inside their call.
inline CallbackList<NetConnectCallBackFun> CallbackListOf(const std::vector<NetConnectCallBackFun>& functions) {
  CallbackList<NetConnectCallBackFun> list;
  for (NetConnectCallBackFun f : functions) list.Add(f);
  return list;
}

}  // namespace netconnect::bench
