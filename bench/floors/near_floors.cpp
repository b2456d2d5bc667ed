#include "bench/floors/floor_bodies.h"
#include "bench/floors/floors.h"

namespace netconnect::bench {

void NearOnConnectState(INetConnectStatus* status, JMutex& mutex, const std::vector<NetConnectCallBackFun>& callbacks) {
  OnConnectStateBody(status, mutex, callbacks);
}

}  // namespace netconnect::bench
