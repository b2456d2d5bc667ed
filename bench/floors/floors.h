#pragma once
// The floors that call what the library calls: the work a fan-out and an
// OnConnectState must do at least (floor_bodies.h), each built twice. The Near forms
// live in the benchmark beside the callbacks (near calls, a reference); the Far forms
// live in the shared floor library, so their calls to the record set and the callbacks
// cross libraries as the plugin library's do.

#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "service/callback_list.h"
#include "service/handle_map.h"

#define NC_BENCH_FLOOR_API __attribute__((visibility("default")))

namespace netconnect::bench {

// Lock, call each of `count` callbacks with (code, data), unlock.
NC_BENCH_FLOOR_API void FarFanOut(JMutex& mutex, const NetConnectCallBackFun* callbacks, std::size_t count, int code,
                                  void* data);

// The same under the same lock, walking the library's CallbackList (which lets a callback
// change the list from inside its call) with its per-callback catch: a reference that
// shows what that safety costs a walk, apart from the library around it.
NC_BENCH_FLOOR_API bool FarCallbackListFanOut(JMutex& mutex, CallbackList<NetConnectCallBackFun>& callbacks, int code,
                                              void* data);

// The call counted in flight, MoveFirst, the five getters through the interface,
// VELK_wcslen, zeroing and copying into a flat record, and the callbacks under the mutex,
// walked as a list they may change from inside their calls (the library's CallbackList).
void NearOnConnectState(INetConnectStatus* status, JMutex& mutex, CallbackList<NetConnectCallBackFun>& callbacks);
NC_BENCH_FLOOR_API void FarOnConnectState(INetConnectStatus* status, JMutex& mutex,
                                          CallbackList<NetConnectCallBackFun>& callbacks);
// The same with a plain loop over the callbacks, which a callback must not change: a reference.
NC_BENCH_FLOOR_API void FarOnConnectStatePlainLoop(INetConnectStatus* status, JMutex& mutex,
                                                   const std::vector<NetConnectCallBackFun>& callbacks);

// A table of saved handles behind one virtual call, as a caller reaches EnumNextHandle:
// Next answers for `handle` as EnumNextHandle does up to the kind test.
class HandleLookup {
 public:
  virtual int Next(const void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind, void* record) = 0;

 protected:
  ~HandleLookup() = default;
};

// The handle lookup's floor: a std::unordered_map find, its Next in the floor library.
class NC_BENCH_FLOOR_API FarHashLookup : public HandleLookup {
 public:
  int Next(const void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind, void* record) override;

  std::unordered_map<const void*, _ST_NETCONNECT_HANDLE> table;

 protected:
  ~FarHashLookup() = default;
};

}  // namespace netconnect::bench
