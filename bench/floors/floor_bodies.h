#pragma once
// The floors' one body, inlined into each place they are built (floors.h).

#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

#include "bench/floor_fill.h"
#include "service/callback_fanout.h"
#include "service/handle_map.h"

namespace netconnect::bench {

[[gnu::always_inline]] inline void FanOutBody(JMutex& mutex, const NetConnectCallBackFun* callbacks, std::size_t count,
                                              int code, void* data) {
  mutex.Lock();
  for (std::size_t i = 0; i < count; ++i) callbacks[i](code, data);
  mutex.Unlock();
}

inline void CopyFloorField(unsigned short (&field)[256], const unsigned short* text) {
  if (text != nullptr) CopyText(field, text, VELK_wcslen(text));
}

// Every event into a service is counted while it runs, process-wide, so that a callback
// that ends the plugin from inside its call never frees the service under the walk.
inline std::atomic<long> g_floorSinkCallsInFlight{0};

class FloorSinkCall {
 public:
  FloorSinkCall() noexcept { g_floorSinkCallsInFlight.fetch_add(1); }
  ~FloorSinkCall() { g_floorSinkCallsInFlight.fetch_sub(1); }
  FloorSinkCall(const FloorSinkCall&) = delete;
  FloorSinkCall& operator=(const FloorSinkCall&) = delete;
};

// The record filled as OnConnectState must fill it; `walk(record)` then reaches the callbacks.
template <typename Walk>
[[gnu::always_inline]] inline void OnConnectStateBody(INetConnectStatus* status, Walk&& walk) {
  const FloorSinkCall inFlight;
  if (status == nullptr || !status->MoveFirst()) return;
  alignas(64) _ST_NETCONNECT_STATUS record;  // as the service aligns its record
  ZeroFloor(&record, sizeof record);
  record.nConnectState = status->GetConnectState();
  if (record.nConnectState == -1) return;
  record.nConnectType = status->GetConnectType();
  record.nSignalStrength = status->GetSignalStrength();
  CopyFloorField(record.szDeviceName, status->GetDeviceName());
  CopyFloorField(record.szProfileName, status->GetProfileName());
  walk(record);
}

// The same with the callbacks walked as the service walks them: a list they may change.
[[gnu::always_inline]] inline void OnConnectStateWalkBody(INetConnectStatus* status, JMutex& mutex,
                                                          CallbackList<NetConnectCallBackFun>& callbacks) {
  OnConnectStateBody(
      status, [&](_ST_NETCONNECT_STATUS& record) { CallEach(mutex, callbacks, NETCONNECT_EVENT_STATE, &record); });
}

// EnumNextHandle's answers up to the kind test, on a bare table of saved handles; OK
// where EnumNextHandle would go on to step the walk.
template <typename Table>
int TableAnswer(const Table& table, const void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind,
                const void* record) {
  if (handle == nullptr || record == nullptr) return ENUM_NEXT_INVALID_ARG;
  const auto it = table.find(handle);
  if (it == table.end() || it->second.eHandleType != kind || !it->second.bEnumActive) return ENUM_NEXT_NOT_ACTIVE;
  const bool recordSet =
      kind == NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS || kind == NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE;
  return recordSet ? ENUM_NEXT_OK : ENUM_NEXT_BAD_KIND;
}

}  // namespace netconnect::bench
