#pragma once
// Every event reaches a host twice, by the tap's callback and by its listener, each copy
// on the reporting back-end's thread right after the other. EventPairing joins the two
// into one event naming both paths ("callback,listener"); a copy that found no partner
// within the pair window came by one path only and goes on alone. Not thread-safe: the
// owner serialises Arrive and Flush.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/cli/output.h"

namespace netconnect::host {

// One arrival as a back-end handed it over.
struct TapArrival {
  std::thread::id thread;
  std::chrono::steady_clock::time_point at;
  std::string via;
  int code = 0;
  std::string event;
  std::vector<Field> details;
};

class EventPairing {
 public:
  using Clock = std::chrono::steady_clock;
  // A back-end hands one report to every sink in turn on its own thread, so the second
  // path's copy follows the first at once; one that has waited this long came by one path.
  // Generous: a loaded machine or a virtual one whose processor is taken away can hold a
  // thread between its two calls for a few hundred milliseconds, and the pair must hold.
  static constexpr auto kPairWindow = std::chrono::milliseconds(1000);

  // Receives each event once, with the paths that delivered it.
  using Sink = std::function<void(const TapArrival&, const std::string& via)>;
  explicit EventPairing(Sink sink) : m_sink(std::move(sink)) {}

  // Hands on the pair this arrival completes, or an earlier one from the same thread that
  // it does not match; keeps this one waiting for its copy otherwise.
  void Arrive(TapArrival arrival);
  // Hands on, oldest first, the arrivals still waiting that came before `before`.
  void Flush(Clock::time_point before);
  void FlushAll() { Flush(Clock::time_point::max()); }

 private:
  Sink m_sink;
  std::vector<TapArrival> m_pending;
};

}  // namespace netconnect::host
