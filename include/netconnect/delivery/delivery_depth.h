#pragma once
// How many event deliveries the calling thread is inside, counted over every sink
// registry of the process. It lives in one small shared library (libncdelivery,
// NetConnect::Delivery) so that back-ends built as separate libraries see the same count:
// a thread that is delivering for one back-end and unregisters a sink of another must
// not wait (see SinkRegistry).

// The library's one exported name; everything else here is inline.
#if defined(__GNUC__) || defined(__clang__)
#define NETCONNECT_DELIVERY_API __attribute__((visibility("default")))
#else
#define NETCONNECT_DELIVERY_API
#endif

namespace netconnect::platform {

// The calling thread's counter; starts at 0 on every thread.
NETCONNECT_DELIVERY_API int& DeliveryDepthOfThisThread() noexcept;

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
