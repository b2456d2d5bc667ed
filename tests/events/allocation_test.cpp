// The fan-out's use of the heap: an event allocates nothing, and a registration that
// cannot grow the list answers false and leaves the list as it was. This program
// replaces the global allocation functions (they also serve the plugin library) to
// count allocations and to make one fail on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/events/event_helpers.h"

namespace {

std::atomic<long> g_allocations{0};
std::atomic<bool> g_failNext{false};

void* Allocate(std::size_t size) {
  if (g_failNext.exchange(false)) throw std::bad_alloc();
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using netconnect::test::Callbacks;
using netconnect::test::Cb;

// A record set that only answers: the simulated ones journal every call, which allocates.
class QuietStatus final : public INetConnectStatus {
 public:
  void Release() override {}
  int GetLastError() override { return 0; }
  bool MoveFirst() override { return true; }
  bool MoveNext() override { return false; }
  const unsigned short* GetProfileName() override { return m_profile; }
  const unsigned short* GetDeviceName() override { return m_device; }
  int GetConnectState() override { return 2; }
  int GetConnectType() override { return 1; }
  int GetSignalStrength() override { return 70; }

 private:
  const unsigned short m_profile[4] = {'L', 'T', 'E', 0};
  const unsigned short m_device[4] = {'M', 'o', 'd', 0};
};

bool Quiet(int /*code*/, void* /*data*/) { return true; }

TEST(FanoutHeap, AnEventAllocatesNothing) {
  CNetConnectServiceImpl service;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(service.RegisterNetConnectEvent(&Quiet));
  // A callback that removes itself: marking and compaction allocate nothing either.
  ASSERT_TRUE(service.RegisterNetConnectEvent(&Cb<0>));
  Callbacks::Reset();
  Callbacks::Hits().reserve(4);
  QuietStatus status;
  const unsigned short text[] = {'h', 'i', 0};
  Callbacks::Action(0) = [&] { service.UnRegisterNetConnectEvent(&Cb<0>); };

  const long before = g_allocations.load();
  service.OnConnectState(&status);
  service.OnConnectMessage(text);
  service.SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, &status);
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(Callbacks::Hits().size(), 1u);
  Callbacks::Reset();
}

TEST(FanoutHeap, RegistrationThatCannotGrowTheListAnswersFalseAndChangesNothing) {
  CNetConnectServiceImpl service;
  Callbacks::Reset();
  ASSERT_TRUE(service.RegisterNetConnectEvent(&Cb<0>));  // capacity for exactly one
  g_failNext = true;
  EXPECT_FALSE(service.RegisterNetConnectEvent(&Cb<1>));
  g_failNext = false;
  EXPECT_TRUE(service.SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, &service));
  EXPECT_EQ(Callbacks::Order(), (std::vector<int>{0}));
  Callbacks::Reset();
}

}  // namespace
