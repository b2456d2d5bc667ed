#pragma once
// The fan-out of one event to the plain callbacks, under the service's lock: the walk
// SendCallBackFuns and OnConnectState make, and the benchmarks' floor makes as they do.

#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include "service/callback_list.h"

namespace netconnect {

// Holds a JMutex for a scope, so an exception cannot leave the callback list locked.
class MutexHold {
 public:
  explicit MutexHold(JMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
  ~MutexHold() { m_mutex.Unlock(); }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  JMutex& m_mutex;
};

// Calls every callback with (code, data) under `mutex`; false when one threw (the later
// ones are still called). Inlined wherever it is used, so a state event reaches its
// callbacks without a call of its own.
[[gnu::always_inline]] inline bool CallEach(JMutex& mutex, CallbackList<NetConnectCallBackFun>& callbacks, int code,
                                            void* data) {
  bool allReturned = true;
  MutexHold hold(mutex);
  callbacks.ForEach([&](NetConnectCallBackFun callback) {
    // One callback that throws does not cost the later ones their event.
    try {
      callback(code, data);
    } catch (...) {
      allReturned = false;
    }
  });
  return allReturned;
}

}  // namespace netconnect
