#pragma once
// How many event deliveries the calling thread is inside, counted over every sink
// registry of the process. It lives in one small shared library (libncdelivery) so that
// back-ends built as separate libraries see the same count: a thread that is delivering
// for one back-end and unregisters a sink of another must not wait (see SinkRegistry).

#include "platform/platform_export.h"

namespace netconnect::platform {

// The calling thread's counter; starts at 0 on every thread.
NC_PLATFORM_API int& DeliveryDepthOfThisThread() noexcept;

// Marks the calling thread as delivering for a scope.
class DeliveryScope {
 public:
  DeliveryScope() noexcept { ++DeliveryDepthOfThisThread(); }
  ~DeliveryScope() { --DeliveryDepthOfThisThread(); }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
};

inline bool ThisThreadIsDelivering() noexcept { return DeliveryDepthOfThisThread() > 0; }

}  // namespace netconnect::platform
