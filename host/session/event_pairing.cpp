/*
 * Merges the two copies of an event by holding at most one arrival per thread until the next one
 * from that thread, or a flush, settles it. Events leave through m_sink, either joined under both
 * paths or alone under their own.
 */
#include "host/session/event_pairing.h"

#include <algorithm>
#include <variant>

namespace netconnect::host {

namespace {

// Texts the callback's flat record holds as empty may reach the listener as null.
bool SameValue(const FieldValue& a, const FieldValue& b) {
  const auto blank = [](const FieldValue& v) {
    return std::holds_alternative<std::nullptr_t>(v) ||
           (std::holds_alternative<std::string>(v) && std::get<std::string>(v).empty());
  };
  return a == b || (blank(a) && blank(b));
}

bool SameDetails(const std::vector<Field>& a, const std::vector<Field>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || !SameValue(a[i].value, b[i].value)) return false;
  }
  return true;
}

bool Copies(const TapArrival& first, const TapArrival& second) {
  // Two equal reports by the same path are two events, not a pair, so the paths must differ.
  return first.via != second.via && first.code == second.code && first.event == second.event &&
         SameDetails(first.details, second.details);
}

}  // namespace

void EventPairing::Arrive(TapArrival arrival) {
  // One match is enough: Arrive removes a thread's waiting entry before it adds another.
  const auto same =
      std::find_if(m_pending.begin(), m_pending.end(), [&](const TapArrival& p) { return p.thread == arrival.thread; });
  if (same != m_pending.end()) {
    // Moved out first, because the erase invalidates `same`.
    TapArrival first = std::move(*same);
    m_pending.erase(same);
    if (Copies(first, arrival)) {
      m_sink(first, "callback,listener");  // in this order whichever came first
      return;
    }
    m_sink(first, first.via);
  }
  m_pending.push_back(std::move(arrival));
}

void EventPairing::Flush(Clock::time_point before) {
  while (!m_pending.empty()) {
    const auto oldest =
        std::min_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    // The bound is exclusive: an arrival stamped exactly `before` keeps waiting, and all others
    // left are at least as late.
    if (oldest->at >= before) return;
    TapArrival arrival = std::move(*oldest);
    m_pending.erase(oldest);
    m_sink(arrival, arrival.via);
  }
}

}  // namespace netconnect::host
