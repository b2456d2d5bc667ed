/*
 * Gives each thread its own counter, returned by reference for callers to change.
 */
#include <netconnect/delivery/delivery_depth.h>

namespace netconnect::platform {

int& DeliveryDepthOfThisThread() noexcept {
  thread_local int depth = 0;
  return depth;
}

}  // namespace netconnect::platform
