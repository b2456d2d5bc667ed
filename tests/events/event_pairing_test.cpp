// The join of the tap's two copies of an event: which arrivals make one event, which go
// on alone, and in what order.
#include "host/session/event_pairing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace netconnect::host {
namespace {

using Clock = EventPairing::Clock;

// One arrival as a row of the table. The time is left out because the test stamps it itself, one
// millisecond after the row before.
struct Given {
  int thread;  // arrivals of one number come from one thread
  const char* via;
  const char* event;
  std::vector<Field> details;
};

// One scenario: the arrivals in order and the lines the pairing must produce from them. A joined
// event shows both paths in one line, as in "callback,listener state", while an arrival that found
// no copy shows its own path alone.
struct PairingCase {
  const char* name;
  std::vector<Given> arrivals;
  std::vector<std::string> handedOn;  // "via event" per event, after a flush of all
};

// Details of a state event. Two calls with the same arguments give equal details, so a case makes
// two arrivals differ by changing just the signal or the profile. The profile is a FieldValue so
// that a case can pass nullptr as well as text.
std::vector<Field> State(FieldValue profile, long long signal = 50) {
  return {{"state", 2LL}, {"signal", signal}, {"profile", std::move(profile)}};
}

class Pairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(Pairing, JoinsOnlyTheTwoCopiesOfOneEvent) {
  const PairingCase& c = GetParam();
  std::vector<std::string> out;
  // The sink gets the paths as a separate argument because a joined event has two of them, while
  // the arrival carries one. It writes to the vector by reference, so that vector is declared
  // first and outlives the pairing.
  EventPairing pairing(
      [&](const TapArrival& arrival, const std::string& via) { out.push_back(via + " " + arrival.event); });
  // Each thread number is a thread of its own, alive meanwhile so no two share an id.
  std::promise<void> done;
  // Shared, since both threads wait on the same signal and each takes its own copy.
  std::shared_future<void> finished = done.get_future().share();
  // A jthread joins when it is destroyed, and these threads end only once the promise is set. The
  // promise must therefore be set before the scope closes, or the join would never return.
  std::vector<std::jthread> threads;
  threads.reserve(2);
  for (int i = 0; i < 2; ++i) threads.emplace_back([finished] { finished.wait(); });
  const std::vector<std::thread::id> ids = {threads[0].get_id(), threads[1].get_id()};
  auto at = Clock::now();
  for (const auto& g : c.arrivals) {
    at += std::chrono::milliseconds(1);
    pairing.Arrive({ids.at(static_cast<std::size_t>(g.thread)), at, g.via, 0, g.event, g.details});
  }
  // Arrivals without a partner are still held at this point. Without this flush the cases that
  // expect lone events would come up short.
  pairing.FlushAll();
  done.set_value();
  EXPECT_EQ(out, c.handedOn);
}

// Order follows completion, not first arrival. In "threads_interleaved" the state opens first on
// thread 0, but the message on thread 1 has both copies at the third arrival and the state only at
// the fourth, so the message is expected first.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pairing,
    ::testing::Values(PairingCase{"both_paths",
                                  {{0, "callback", "state", State("a")}, {0, "listener", "state", State("a")}},
                                  {"callback,listener state"}},
                      PairingCase{"listener_first",
                                  {{0, "listener", "state", State("a")}, {0, "callback", "state", State("a")}},
                                  {"callback,listener state"}},
                      PairingCase{"empty_text_and_null_are_one",
                                  {{0, "callback", "state", State("")}, {0, "listener", "state", State(nullptr)}},
                                  {"callback,listener state"}},
                      PairingCase{"other_details_are_two_events",
                                  {{0, "callback", "state", State("a", 50)}, {0, "listener", "state", State("a", 51)}},
                                  {"callback state", "listener state"}},
                      PairingCase{"one_path_twice_is_two_events",
                                  {{0, "callback", "state", State("a")}, {0, "callback", "state", State("a")}},
                                  {"callback state", "callback state"}},
                      PairingCase{"other_threads_do_not_pair",
                                  {{0, "callback", "state", State("a")}, {1, "listener", "state", State("a")}},
                                  {"callback state", "listener state"}},
                      PairingCase{"threads_interleaved",
                                  {{0, "callback", "state", State("a")},
                                   {1, "callback", "message", {{"text", "hi"}}},
                                   {1, "listener", "message", {{"text", "hi"}}},
                                   {0, "listener", "state", State("a")}},
                                  {"callback,listener message", "callback,listener state"}},
                      PairingCase{"alone_ones_oldest_first",
                                  {{1, "listener", "state", State("b")}, {0, "listener", "state", State("a")}},
                                  {"listener state", "listener state"}}),
    [](const auto& param) { return std::string(param.param.name); });

// The flush time is an exclusive bound. An arrival stamped exactly at that time stays held, and a
// flush one millisecond later hands it on with its single path.
TEST(PairingWindow, AnArrivalWaitsForItsCopyUntilTheFlushPassesIt) {
  std::vector<std::string> out;
  EventPairing pairing([&](const TapArrival&, const std::string& via) { out.push_back(via); });
  const auto at = Clock::now();
  pairing.Arrive({std::this_thread::get_id(), at, "listener", 0, "state", State("a")});
  pairing.Flush(at);
  EXPECT_TRUE(out.empty()) << "handed on before its window passed";
  pairing.Flush(at + std::chrono::milliseconds(1));
  EXPECT_EQ(out, std::vector<std::string>{"listener"});
}

}  // namespace
}  // namespace netconnect::host
