#pragma once
// The floor of OnConnectState: the work a back-end's call must do at least, out of line
// as the library's own is, and in a file of its own so that the compiler sees no
// implementation of the record set and calls its getters through the interface.

#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include <vector>

namespace netconnect::bench {

void FloorOnConnectState(INetConnectStatus* status, JMutex& mutex, const std::vector<NetConnectCallBackFun>& callbacks);

}  // namespace netconnect::bench
