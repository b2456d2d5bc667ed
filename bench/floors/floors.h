#pragma once
// The floors that call what the library calls: the work a fan-out and an
// OnConnectState must do at least (floor_bodies.h), each built twice. The Near forms
// live in the benchmark beside the callbacks (near calls, a reference); the Far forms
// live in the shared floor library, so their calls to the record set and the callbacks
// cross libraries as the plugin library's do.

#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include <cstddef>
#include <vector>

#define NC_BENCH_FLOOR_API __attribute__((visibility("default")))

namespace netconnect::bench {

// Lock, call each of `count` callbacks with (code, data), unlock.
NC_BENCH_FLOOR_API void FarFanOut(JMutex& mutex, const NetConnectCallBackFun* callbacks, std::size_t count, int code,
                                  void* data);

// The call counted in flight, MoveFirst, the five getters through the interface,
// VELK_wcslen, zeroing and copying into a flat record, and the callbacks under the mutex.
void NearOnConnectState(INetConnectStatus* status, JMutex& mutex, const std::vector<NetConnectCallBackFun>& callbacks);
NC_BENCH_FLOOR_API void FarOnConnectState(INetConnectStatus* status, JMutex& mutex,
                                          const std::vector<NetConnectCallBackFun>& callbacks);

}  // namespace netconnect::bench
