#pragma once
// The end of the service when deleting it could free what somebody still uses: a
// back-end that did not let go of the service's sink (its unregistration threw, or there
// was no container to find it through), or an event call still running in the service
// (a callback or listener that ends the plugin from inside its call). Such a service is
// retired instead: it stays alive for the rest of the process as an inert sink that
// drops every event, and the library stays loaded so the back-end's calls land in code.

#include <atomic>

class CNetConnectServiceImpl;

namespace netconnect {

// Whether the back-ends let go of the service's sink when it left them.
enum class SiblingsLetGo { Every, NotEvery };

// Undoes the service's registrations (its OnDestroy); Every when the container was there
// and no unregistration threw.
SiblingsLetGo LeaveEverySibling(CNetConnectServiceImpl& service);

// Deletes the service, or retires it when a back-end may still call it or an event call
// is still running in some service.
void EndService(CNetConnectServiceImpl* service, SiblingsLetGo siblings);

// Whether the service was retired: it takes no callback any more.
bool IsRetired(const CNetConnectServiceImpl& service);

// The calls into any service's sink running now (SinkCallScope counts them).
extern std::atomic<int> g_sinkCallsInFlight;

// Counts a call into a service's sink (an event it hears) for its lifetime. Inline: every
// event pays it, and a call each way costs more than the count.
class SinkCallScope {
 public:
  SinkCallScope() noexcept { g_sinkCallsInFlight.fetch_add(1); }
  ~SinkCallScope() { g_sinkCallsInFlight.fetch_sub(1); }
  SinkCallScope(const SinkCallScope&) = delete;
  SinkCallScope& operator=(const SinkCallScope&) = delete;
};

}  // namespace netconnect
