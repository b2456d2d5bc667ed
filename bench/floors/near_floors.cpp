#include "bench/floors/floor_bodies.h"
#include "bench/floors/floors.h"

namespace netconnect::bench {

void NearOnConnectState(INetConnectStatus* status, JMutex& mutex, CallbackList<NetConnectCallBackFun>& callbacks) {
  OnConnectStateBody(
      status, [&](_ST_NETCONNECT_STATUS& record) { CallEach(mutex, callbacks, NETCONNECT_EVENT_STATE, &record); });
}

}  // namespace netconnect::bench
