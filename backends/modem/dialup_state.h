#pragma once
// The state numbers the dial-up back-end reports: 0 not registered (or no answer, or
// hung up), 1 searching or dialling, 2 registered home, 3 registered roaming,
// 4 connected (after CONNECT, until Disconnect).

namespace netconnect::backends {

enum DialupState : int {
  kDialupIdle = 0,
  kDialupSearching = 1,
  kDialupHome = 2,
  kDialupRoaming = 3,
  kDialupConnected = 4
};

}  // namespace netconnect::backends
