// Connect, Disconnect and CancelConnect of one service overlap from many threads. The
// stored connect type is a relaxed atomic: ThreadSanitizer must see no race on it, and
// whatever interleaving happens, every call lands on the back-end of a type that some
// thread stored, with the type that back-end serves.
#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/CNetConnectServiceImpl.h"
#include "tests/support/service_fixture.h"
#include "tests/support/sim_platform.h"

namespace {

using netconnect::test::SimPlatform;
using NETCONNECT_DATA::_EN_CONNECT_TYPE;

_EN_CONNECT_TYPE T(int value) { return static_cast<_EN_CONNECT_TYPE>(value); }

// The back-end each stored type routes to; types without one route nowhere.
const std::map<int, std::string> kRoute = {{0, "dialup"}, {1, "wlan"}, {2, "ndis"}, {4, "dialup"}};

struct Overlap {
  std::vector<int> types;  // one Connect/Disconnect thread per type
  int cancelThreads = 3;   // threads that only cancel
  int rounds = 150;        // Connect, Disconnect, CancelConnect per round
  int cancelsPerThread = 300;
};

struct Journal {
  std::vector<netconnect::sim::Call> calls;
  std::size_t Count(const std::string& op) const {
    std::size_t n = 0;
    for (const auto& c : calls) {
      if (c.op == op) ++n;
    }
    return n;
  }
};

class ConnectTypeUnderThreads : public netconnect::test::ServiceTest {
 protected:
  void SetUp() override { Start(); }

  // Stores `first` before any thread starts, then runs the overlap; returns the journal.
  Journal Run(const Overlap& overlap, int first) {
    service->Connect(block, T(first));
    SimPlatform::ClearCalls();

    const auto threads = static_cast<std::ptrdiff_t>(overlap.types.size()) + overlap.cancelThreads;
    std::latch start(threads);
    std::vector<std::jthread> workers;
    for (const int type : overlap.types) {
      workers.emplace_back([&, type] {
        char param[8] = "param";
        const auto name = netconnect::FromUtf8("from-" + std::to_string(type));
        start.arrive_and_wait();
        for (int i = 0; i < overlap.rounds; ++i) {
          service->Connect(param, T(type));
          service->Disconnect(name.c_str(), T(type));
          service->CancelConnect();
        }
      });
    }
    for (int t = 0; t < overlap.cancelThreads; ++t) {
      workers.emplace_back([&] {
        start.arrive_and_wait();
        for (int i = 0; i < overlap.cancelsPerThread; ++i) service->CancelConnect();
      });
    }
    workers.clear();  // joins
    return {netconnect::sim::World::Instance().Journal()};
  }
};

// Back-ends that a stored type routes to: the only ones any call may reach.
std::set<std::string> Reachable(const std::vector<int>& stored) {
  std::set<std::string> backends;
  for (const int type : stored) {
    if (auto it = kRoute.find(type); it != kRoute.end()) backends.insert(it->second);
  }
  return backends;
}

void ExpectEveryCallOnAStoredTypesBackend(const Journal& journal, const std::vector<int>& stored) {
  const auto reachable = Reachable(stored);
  const std::set<int> storedSet(stored.begin(), stored.end());
  for (const auto& call : journal.calls) {
    EXPECT_TRUE(reachable.count(call.sibling)) << call.sibling << " got " << call.op << "(" << call.args << ")";
    if (call.op == "Connect") {
      // The back-end and the type it is handed come from one read of the stored type.
      const int type = std::stoi(call.args.substr(call.args.find('=') + 1));
      EXPECT_TRUE(storedSet.count(type)) << "Connect with a type nobody stored: " << call.args;
      auto route = kRoute.find(type);
      ASSERT_NE(route, kRoute.end()) << "Connect reached " << call.sibling << " with unrouted " << call.args;
      EXPECT_EQ(route->second, call.sibling) << "Connect(" << call.args << ") reached the wrong back-end";
    }
  }
}

TEST_F(ConnectTypeUnderThreads, RoutedTypesReachOnlyTheirBackends) {
  // Dial-up is never stored (the construction default is overwritten first): it must hear nothing.
  const Overlap overlap{{1, 2, 1, 2}};
  const auto journal = Run(overlap, 1);
  ExpectEveryCallOnAStoredTypesBackend(journal, {1, 2});

  // Every type stored routes somewhere, so no call is lost.
  const auto perType = static_cast<std::size_t>(overlap.rounds) * overlap.types.size();
  EXPECT_EQ(journal.Count("Connect"), perType);
  EXPECT_EQ(journal.Count("Disconnect"), perType);
  EXPECT_EQ(journal.Count("CancelConnect"),
            perType + static_cast<std::size_t>(overlap.cancelThreads * overlap.cancelsPerThread));
}

TEST_F(ConnectTypeUnderThreads, UnroutedTypesMixedInSendCallsNowhereElse) {
  // Types 3 and 5 have no back-end: calls made while one of them is stored reach nothing.
  const Overlap overlap{{3, 2, 5, 4, 3}};
  const auto journal = Run(overlap, 5);
  ExpectEveryCallOnAStoredTypesBackend(journal, {3, 2, 5, 4});
  EXPECT_LE(journal.Count("Connect"), static_cast<std::size_t>(overlap.rounds) * overlap.types.size());
  for (const auto& call : journal.calls) EXPECT_NE(call.sibling, "wlan") << "type 1 was never stored";
}

}  // namespace
