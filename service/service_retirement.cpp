#include "service/service_retirement.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <set>

#include "service/CNetConnectServiceImpl.h"

namespace netconnect {

std::atomic<int> g_sinkCallsInFlight{0};

namespace {

std::mutex g_retiredMutex;
std::set<const CNetConnectServiceImpl*>& Retired() {
  static auto* retired = new std::set<const CNetConnectServiceImpl*>;  // outlives static destruction
  return *retired;
}

// A retired service may still be called by a back-end after the host unloads us: pin
// the library so those calls land in mapped code.
void KeepThisLibraryLoaded() noexcept {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KeepThisLibraryLoaded), &info) != 0 && info.dli_fname != nullptr) {
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

}  // namespace

bool IsRetired(const CNetConnectServiceImpl& service) {
  std::lock_guard lock(g_retiredMutex);
  return Retired().count(&service) != 0;
}

void EndService(CNetConnectServiceImpl* service, SiblingsLetGo siblings) {
  if (service == nullptr) return;
  if (siblings == SiblingsLetGo::Every && g_sinkCallsInFlight.load() == 0) {
    delete service;
    return;
  }
  try {
    std::lock_guard lock(g_retiredMutex);
    Retired().insert(service);
  } catch (...) {
    // Without the mark it still drops every event: its callbacks go below.
  }
  {
    // A walk in progress (this very thread's, when a callback ends the plugin) calls no
    // further callback: removal during a walk marks the entries it skips.
    service->m_mutex.Lock();
    service->m_vecCallBackFuns.RemoveAll();
    service->m_mutex.Unlock();
  }
  KeepThisLibraryLoaded();
}

}  // namespace netconnect
