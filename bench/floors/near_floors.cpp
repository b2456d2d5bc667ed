/*
 * Compiles the shared walk body a second time, so editing that body changes both builds.
 */
#include "bench/floors/floor_bodies.h"
#include "bench/floors/floors.h"

namespace netconnect::bench {

void NearOnConnectState(INetConnectStatus* status, JMutex& mutex, CallbackList<NetConnectCallBackFun>& callbacks) {
  OnConnectStateWalkBody(status, mutex, callbacks);
}

}  // namespace netconnect::bench
