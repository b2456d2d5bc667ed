/*
 * Copies packed scenario records into UTF-16 rows and serves them through a cursor, for status and
 * device sets alike. Rows are filled in the constructor and not changed later, so text pointers
 * handed out stay valid until Release. A move or record getter first passes through EnterSetCall,
 * which journals it and may throw; only without a fault does the row decide the answer. Both kinds
 * share one count of live sets, raised when a cursor is made and lowered in EndSet.
 */
#include "platform/siblings/sim_record_sets.h"

#include <atomic>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/siblings/fault_operations.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::sim {

namespace {

// Atomic, since back-ends can report, and so make and end sets, on several threads at once.
std::atomic<std::size_t> g_liveSets{0};

// Journals the call; the fault is left to the caller, which may throw it later.
Fault Journal(const std::string& owner, const std::string& name, const FaultMap& faults) {
  const Fault fault = FaultOf(faults, name);
  World::Instance().Record({owner, name, "", fault == Fault::Throw ? "throw" : ""});
  return fault;
}

std::runtime_error Failure(const std::string& owner, const std::string& name) {
  return std::runtime_error("simulated failure in " + owner + " " + name);
}

// The UTF-16 form of a scenario text, as FromUtf8 gives it; ASCII, what scenarios
// mostly hold, is widened unit by unit without the decoder.
netconnect::Utf16String Widen(std::string_view text) {
  // One byte of 0x80 or above sends the whole text to the decoder. The cast matters where char is
  // signed: such bytes would be negative and pass as ASCII.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return netconnect::FromUtf8(text);
  }
  // One unit per byte, which is exact for ASCII: "wlan" has four bytes and becomes four units.
  netconnect::Utf16String wide(text.size(), 0);
  for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
  return wide;
}

}  // namespace

std::size_t LiveRecordSets() { return g_liveSets.load(); }

// Called by SimCursor's constructor, so both kinds of set are counted without doing it themselves.
void CountSet() { ++g_liveSets; }

// Throw never comes back as a return value, so callers have only None, Fail and Garbage to tell
// apart.
Fault EnterSetCall(const std::string& owner, const char* set, const char* op, const FaultMap& faults) {
  const std::string name = std::string(set) + "." + op;
  const Fault fault = Journal(owner, name, faults);
  if (fault == Fault::Throw) throw Failure(owner, name);
  return fault;
}

std::exception_ptr EndSet(const std::string& owner, const char* set, const FaultMap& faults) {
  const std::string name = std::string(set) + "." + fault_ops::kRelease;
  const Fault fault = Journal(owner, name, faults);
  // Lowered whatever the fault, so a set whose Release throws still counts as ended. This relies
  // on Release being called once per set.
  --g_liveSets;
  return fault == Fault::Throw ? std::make_exception_ptr(Failure(owner, name)) : nullptr;
}

// The records are read only here, so the set may outlive the scenario they point into. The cursor
// starts on row 0, so getters answer from the first record even before MoveFirst.
SimStatusSet::SimStatusSet(std::string owner, const StatusSpan& records, FaultMap faults)
    : m_cursor(std::move(owner), fault_ops::kStatusSet, std::move(faults)) {
  m_cursor.Rows().reserve(records.size());
  for (const StatusView& r : records) {
    // Values go by position in Row's order, flags before numbers, unlike StatusView. Swapping two
    // of the numbers would still compile.
    m_cursor.Rows().push_back(
        {Widen(r.profile), Widen(r.device), r.nullProfile, r.nullDevice, r.state, r.type, r.signal});
  }
}

// Frees itself before a simulated failure reaches the caller, so tests of that path stay leak-free.
void SimStatusSet::Release() {
  // End needs the owner, set name and faults kept in this object, so it comes before the delete.
  // The failure is held in a local because no member may be touched afterwards.
  const std::exception_ptr failure = m_cursor.End();
  delete this;
  if (failure) std::rethrow_exception(failure);
}

bool SimStatusSet::MoveFirst() { return m_cursor.MoveFirst(); }

// With two rows, MoveFirst and one MoveNext answer true; the next answers false and leaves the
// cursor past the end, where getters give null or 0. A faulted move leaves the cursor where it
// was.
bool SimStatusSet::MoveNext() { return m_cursor.MoveNext(); }

const unsigned short* SimStatusSet::GetProfileName() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetProfileName); f != Fault::None) return m_cursor.FaultyText(f);
  const Row* row = m_cursor.Current();
  // Null means no current row or a record that asks for null; an empty profile without that flag
  // gives a pointer to empty text.
  if (row == nullptr || row->nullProfile) return nullptr;
  return row->profile.c_str();
}

const unsigned short* SimStatusSet::GetDeviceName() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetDeviceName); f != Fault::None) return m_cursor.FaultyText(f);
  const Row* row = m_cursor.Current();
  if (row == nullptr || row->nullDevice) return nullptr;
  return row->device.c_str();
}

// Garbage gives INT_MIN, while Fail gives 0, the same answer as having no current row.
int SimStatusSet::GetConnectState() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetConnectState); f != Fault::None)
    return m_cursor.FaultyNumber(f, INT_MIN);
  const Row* row = m_cursor.Current();
  return row ? row->state : 0;
}

// Garbage here is INT_MAX, so callers meet both ends of the int range across the getters.
int SimStatusSet::GetConnectType() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetConnectType); f != Fault::None)
    return m_cursor.FaultyNumber(f, INT_MAX);
  const Row* row = m_cursor.Current();
  return row ? row->type : 0;
}

int SimStatusSet::GetSignalStrength() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetSignalStrength); f != Fault::None)
    return m_cursor.FaultyNumber(f, INT_MIN);
  const Row* row = m_cursor.Current();
  return row ? row->signal : 0;
}

SimDeviceSet::SimDeviceSet(std::string owner, const DeviceSpan& records, FaultMap faults)
    : m_cursor(std::move(owner), fault_ops::kDeviceSet, std::move(faults)) {
  m_cursor.Rows().reserve(records.size());
  for (const DeviceView& r : records) {
    // Positional as in the status set: three texts, the null flag, then state and type.
    m_cursor.Rows().push_back({Widen(r.device), Widen(r.deviceType), Widen(r.mac), r.nullMac, r.state, r.type});
  }
}

// Frees itself before a simulated failure reaches the caller, so tests of that path stay leak-free.
void SimDeviceSet::Release() {
  const std::exception_ptr failure = m_cursor.End();
  delete this;
  if (failure) std::rethrow_exception(failure);
}

bool SimDeviceSet::MoveFirst() { return m_cursor.MoveFirst(); }

bool SimDeviceSet::MoveNext() { return m_cursor.MoveNext(); }

const unsigned short* SimDeviceSet::GetDeviceName() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetDeviceName); f != Fault::None) return m_cursor.FaultyText(f);
  const Row* row = m_cursor.Current();
  // Device records have no null flag for the name or type, so without a fault null means only that
  // there is no current row.
  return row ? row->device.c_str() : nullptr;
}

const unsigned short* SimDeviceSet::GetDeviceType() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetDeviceType); f != Fault::None) return m_cursor.FaultyText(f);
  const Row* row = m_cursor.Current();
  return row ? row->deviceType.c_str() : nullptr;
}

int SimDeviceSet::GetConnectState() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetConnectState); f != Fault::None)
    return m_cursor.FaultyNumber(f, INT_MIN);
  const Row* row = m_cursor.Current();
  return row ? row->state : 0;
}

int SimDeviceSet::GetConnectType() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetConnectType); f != Fault::None)
    return m_cursor.FaultyNumber(f, INT_MAX);
  const Row* row = m_cursor.Current();
  return row ? row->type : 0;
}

const unsigned short* SimDeviceSet::GetMac() {
  if (const Fault f = m_cursor.Enter(fault_ops::kGetMac); f != Fault::None) return m_cursor.FaultyText(f);
  const Row* row = m_cursor.Current();
  // The MAC is the one device text a record can make null; the flag wins even when the record
  // holds a MAC.
  if (row == nullptr || row->nullMac) return nullptr;
  return row->mac.c_str();
}

}  // namespace netconnect::sim
