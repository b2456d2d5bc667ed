/*
 * Out-of-line entry points that pass their arguments unchanged to the inlined bodies, which hold
 * the locking and the filling.
 */
#include "bench/floors/floor_bodies.h"
#include "bench/floors/floors.h"

namespace netconnect::bench {

void FarFanOut(JMutex& mutex, const NetConnectCallBackFun* callbacks, std::size_t count, int code, void* data) {
  FanOutBody(mutex, callbacks, count, code, data);
}

bool FarCallbackListFanOut(JMutex& mutex, CallbackList<NetConnectCallBackFun>& callbacks, int code, void* data) {
  return CallEach(mutex, callbacks, code, data);
}

void FarOnConnectState(INetConnectStatus* status, JMutex& mutex, CallbackList<NetConnectCallBackFun>& callbacks) {
  OnConnectStateWalkBody(status, mutex, callbacks);
}

void FarOnConnectStatePlainLoop(INetConnectStatus* status, JMutex& mutex,
                                const std::vector<NetConnectCallBackFun>& callbacks) {
  // The lambda runs only after the record is filled: a null status, a failed MoveFirst or state -1
  // returns earlier, without taking the mutex.
  OnConnectStateBody(status, [&](_ST_NETCONNECT_STATUS& record) {
    FanOutBody(mutex, callbacks.data(), callbacks.size(), NETCONNECT_EVENT_STATE, &record);
  });
}

int FarHashLookup::Next(const void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind, void* record) {
  // A missing handle and one of another kind both give ENUM_NEXT_NOT_ACTIVE; record is only tested
  // for null.
  return TableAnswer(table, handle, kind, record);
}

}  // namespace netconnect::bench
