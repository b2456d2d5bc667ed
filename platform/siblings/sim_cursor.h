#pragma once
// What both simulated record sets share: their rows, a cursor over them, and the
// journal and faults of every call ("<set>.<op>").

#include <netconnect/utf16_string.h>

#include <cstddef>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/siblings/fault_operations.h"
#include "platform/siblings/scenario.h"

namespace netconnect::sim {

// Journals one call of a record set; throws when the scenario says so, otherwise
// answers the fault the call should show.
Fault EnterSetCall(const std::string& owner, const char* set, const char* op, const FaultMap& faults);
// Journals Release and counts the set as ended; the exception it should throw, if any,
// comes back so the set can free itself first.
std::exception_ptr EndSet(const std::string& owner, const char* set, const FaultMap& faults);
// Counts a set as made.
void CountSet();

template <typename Row>
class SimCursor {
 public:
  SimCursor(std::string owner, const char* set, FaultMap faults)
      : m_owner(std::move(owner)),
        m_set(set),
        m_faults(std::move(faults)),
        m_garbage(1000, static_cast<unsigned short>(0x2592)) {
    CountSet();
  }

  std::vector<Row>& Rows() { return m_rows; }
  Fault Enter(const char* op) { return EnterSetCall(m_owner, m_set, op, m_faults); }
  std::exception_ptr End() { return EndSet(m_owner, m_set, m_faults); }

  bool MoveFirst() {
    if (Enter(fault_ops::kMoveFirst) != Fault::None) return false;
    m_pos = 0;
    return !m_rows.empty();
  }
  bool MoveNext() {
    if (Enter(fault_ops::kMoveNext) != Fault::None) return false;
    if (m_pos < m_rows.size()) ++m_pos;
    return m_pos < m_rows.size();
  }
  const Row* Current() const { return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr; }

  // What a faulty getter answers instead of the record's value; the garbage text is
  // longer than any field of the flat records, so copies must cut it.
  const unsigned short* FaultyText(Fault fault) const { return fault == Fault::Garbage ? m_garbage.c_str() : nullptr; }
  static int FaultyNumber(Fault fault, int garbage) { return fault == Fault::Garbage ? garbage : 0; }

 private:
  std::string m_owner;
  const char* m_set;
  FaultMap m_faults;
  std::vector<Row> m_rows;
  std::size_t m_pos = 0;
  netconnect::Utf16String m_garbage;
};

}  // namespace netconnect::sim
