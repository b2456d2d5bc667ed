// EventHub on its own: what a client joining late gets, the bounds on clients and on a
// client's backlog, and that closing wakes a client that waits.
#include "host/serve/event_hub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace {

using netconnect::host::serve::EventHub;
using netconnect::host::serve::HubLimits;
using namespace std::chrono_literals;

// An ended subscription and an empty batch both give an empty list here, so a test that must tell
// them apart checks has_value itself.
std::vector<std::uint64_t> Ids(const std::optional<std::vector<netconnect::host::serve::HubItem>>& items) {
  std::vector<std::uint64_t> ids;
  if (items) {
    for (const auto& item : *items) ids.push_back(item.id);
  }
  return ids;
}

TEST(EventHub, ALateClientGetsTheKeptHistoryAfterItsLastId) {
  // The first limit is the history: of the ids 1 to 5 it keeps 3, 4 and 5.
  EventHub hub(HubLimits{3, 4, 16});
  for (int i = 1; i <= 5; ++i) hub.Publish("line " + std::to_string(i));
  auto fresh = hub.Subscribe(0);
  // The argument is the last id the client has seen, so 4 leaves only 5 to deliver, while 0 asks
  // for everything kept.
  auto resumed = hub.Subscribe(4);
  ASSERT_TRUE(fresh && resumed);
  EXPECT_EQ(Ids(fresh->Next(0ms)), (std::vector<std::uint64_t>{3, 4, 5})) << "only the last three are kept";
  EXPECT_EQ(Ids(resumed->Next(0ms)), (std::vector<std::uint64_t>{5}));
  hub.Publish("line 6");
  EXPECT_EQ(Ids(fresh->Next(0ms)), (std::vector<std::uint64_t>{6}));
  EXPECT_EQ(Ids(fresh->Next(0ms)), (std::vector<std::uint64_t>{})) << "nothing new: an empty batch, not the end";
}

TEST(EventHub, ClientsAreBoundedAndALeavingOneFreesItsPlace) {
  // The second limit is the number of clients, so the third Subscribe answers null until one of
  // the two leaves.
  EventHub hub(HubLimits{8, 2, 16});
  auto first = hub.Subscribe(0);
  auto second = hub.Subscribe(0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(hub.Subscribe(0), nullptr);
  second.reset();
  EXPECT_EQ(hub.Clients(), 1u);
  EXPECT_NE(hub.Subscribe(0), nullptr);
}

TEST(EventHub, AClientAWholeQueueBehindIsCutOffAndTheOthersGoOn) {
  // The third limit is the backlog of one client. The reader takes each line as it comes and never
  // has more than one waiting; the other takes none and passes four well before the tenth line.
  EventHub hub(HubLimits{8, 4, 4});
  auto behind = hub.Subscribe(0);
  auto reading = hub.Subscribe(0);
  for (int i = 1; i <= 10; ++i) {
    hub.Publish("line");
    EXPECT_EQ(Ids(reading->Next(0ms)).size(), 1u) << i;
  }
  EXPECT_FALSE(behind->Next(0ms).has_value()) << "the client that fell behind ends";
  EXPECT_EQ(hub.CutOff(), 1u);
}

TEST(EventHub, ClosingWakesAWaitingClientAndRefusesNewOnes) {
  EventHub hub;
  auto client = hub.Subscribe(0);
  ASSERT_TRUE(client);
  // The client waits up to 60 seconds but the test only 10, so a timely answer comes from Close
  // and not from the timeout. Close may also run before Next has begun to wait; the client must
  // see the end either way.
  auto waiting = std::async(std::launch::async, [&] { return client->Next(60s).has_value(); });
  hub.Close();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready) << "Close did not wake the waiting client";
  EXPECT_FALSE(waiting.get());
  EXPECT_EQ(hub.Subscribe(0), nullptr);
}

}  // namespace
