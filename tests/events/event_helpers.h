#pragma once
// Small helpers for the event suites: a recorder of what callbacks received, distinct
// callback functions (callbacks carry no context, so each helper is its own function),
// and record sets built from scenario records.
#include <gtest/gtest.h>
#include <netconnect/netconnect.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/siblings/scenario.h"
#include "platform/siblings/sim_record_sets.h"
#include "service/CNetConnectServiceImpl.h"

namespace netconnect::test {

// One call a callback received.
struct Hit {
  int who;
  int code;
  const void* data;
  _ST_NETCONNECT_STATUS record;  // copied for code 0; zero otherwise
};

// What the helper callbacks saw, in order, and what each does when called. Single-threaded
// use only: the re-entrancy and fan-out suites drive events from the test's thread.
struct Callbacks {
  static std::vector<Hit>& Hits() {
    static std::vector<Hit> hits;
    return hits;
  }
  // Run after the hit is recorded; cleared before it runs, so each action runs once.
  static std::function<void()>& Action(int who) {
    static std::function<void()> actions[16];
    return actions[who];
  }
  static void Reset() {
    Hits().clear();
    for (int i = 0; i < 16; ++i) Action(i) = nullptr;
  }
  static std::vector<int> Order() {
    std::vector<int> order;
    for (const auto& hit : Hits()) order.push_back(hit.who);
    return order;
  }
};

template <int Who>
bool Cb(int code, void* data) {
  Hit hit{Who, code, data, {}};
  if (code == NETCONNECT_EVENT_STATE && data != nullptr) std::memcpy(&hit.record, data, sizeof hit.record);
  Callbacks::Hits().push_back(hit);
  if (auto action = std::move(Callbacks::Action(Who))) {
    Callbacks::Action(Who) = nullptr;
    action();
  }
  return Who % 2 == 0;  // results are ignored whatever they are
}

inline bool Throwing(int /*code*/, void* /*data*/) { throw std::runtime_error("callback failure"); }

// A back-end's record set for one event, ended through its own Release.
struct SetDeleter {
  void operator()(INetConnectStatus* set) const { set->Release(); }
};
using StatusSetPtr = std::unique_ptr<INetConnectStatus, SetDeleter>;

inline StatusSetPtr MakeSet(const netconnect::sim::StatusRecords& records, netconnect::sim::FaultMap faults = {}) {
  return StatusSetPtr(new netconnect::sim::SimStatusSet("test", records.Span(), std::move(faults)));
}

// The record a callback should see: zero, then the integers and the texts cut to 255 units.
inline _ST_NETCONNECT_STATUS Expected(const std::u16string& profile, const std::u16string& device, int state, int type,
                                      int signal) {
  _ST_NETCONNECT_STATUS r;
  std::memset(&r, 0, sizeof r);
  for (std::size_t i = 0; i < profile.size() && i < 255; ++i) r.szProfileName[i] = profile[i];
  for (std::size_t i = 0; i < device.size() && i < 255; ++i) r.szDeviceName[i] = device[i];
  r.nConnectState = state;
  r.nConnectType = type;
  r.nSignalStrength = signal;
  return r;
}

inline bool SameRecord(const _ST_NETCONNECT_STATUS& a, const _ST_NETCONNECT_STATUS& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A message `backend` reports, `delayMs` after the event before it on a timeline.
inline netconnect::sim::TimelineEvent MessageEvent(const char* backend, std::string text, int delayMs = 0) {
  netconnect::sim::TimelineEvent event;
  event.delayMs = delayMs;
  event.backend = backend;
  event.kind = netconnect::sim::TimelineEvent::Kind::Message;
  event.message = std::move(text);
  return event;
}

}  // namespace netconnect::test
