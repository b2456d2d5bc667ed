#include "platform/siblings/sim_record_sets.h"

#include <atomic>
#include <climits>
#include <stdexcept>
#include <utility>

#include "platform/siblings/sim_world.h"

namespace ncsim {

namespace {

std::atomic<std::size_t> g_liveSets{0};

// Longer than any field of the flat records, so copies must cut it.
netconnect::Utf16String GarbageText() { return netconnect::Utf16String(1000, static_cast<unsigned short>(0x2592)); }

// Journals the call; the fault is left to the caller, which may throw it later.
Fault Journal(const std::string& owner, const char* set, const char* op, const FaultMap& faults) {
  const std::string name = std::string(set) + "." + op;
  const Fault fault = FaultOf(faults, name);
  World::Instance().Record({owner, name, "", fault == Fault::Throw ? "throw" : ""});
  return fault;
}

[[noreturn]] void Throw(const std::string& owner, const char* set, const char* op) {
  throw std::runtime_error("simulated failure in " + owner + " " + set + "." + op);
}

Fault EnterCall(const std::string& owner, const char* set, const char* op, const FaultMap& faults) {
  const Fault fault = Journal(owner, set, op, faults);
  if (fault == Fault::Throw) Throw(owner, set, op);
  return fault;
}

// What a faulty getter answers instead of the record's value.
const unsigned short* FaultyText(Fault fault, const netconnect::Utf16String& garbage) {
  return fault == Fault::Garbage ? garbage.c_str() : nullptr;
}
int FaultyNumber(Fault fault, int garbage) { return fault == Fault::Garbage ? garbage : 0; }

}  // namespace

std::size_t LiveRecordSets() { return g_liveSets.load(); }

SimStatusSet::SimStatusSet(std::string owner, const std::vector<StatusRecord>& records, FaultMap faults)
    : m_owner(std::move(owner)), m_faults(std::move(faults)), m_garbage(GarbageText()) {
  for (const auto& r : records) {
    m_rows.push_back({netconnect::FromUtf8(r.profile), netconnect::FromUtf8(r.device), r.nullProfile, r.nullDevice,
                      r.state, r.type, r.signal});
  }
  ++g_liveSets;
}

Fault SimStatusSet::Enter(const char* op) { return EnterCall(m_owner, "status", op, m_faults); }

const SimStatusSet::Row* SimStatusSet::Current() const { return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr; }

void SimStatusSet::Release() {
  const std::string owner = m_owner;
  const Fault fault = Journal(owner, "status", "Release", m_faults);
  --g_liveSets;
  delete this;
  if (fault == Fault::Throw) Throw(owner, "status", "Release");
}

bool SimStatusSet::MoveFirst() {
  if (Enter("MoveFirst") != Fault::None) return false;
  m_pos = 0;
  return !m_rows.empty();
}

bool SimStatusSet::MoveNext() {
  if (Enter("MoveNext") != Fault::None) return false;
  if (m_pos < m_rows.size()) ++m_pos;
  return m_pos < m_rows.size();
}

const unsigned short* SimStatusSet::GetProfileName() {
  if (const Fault f = Enter("GetProfileName"); f != Fault::None) return FaultyText(f, m_garbage);
  const Row* row = Current();
  if (row == nullptr || row->nullProfile) return nullptr;
  return row->profile.c_str();
}

const unsigned short* SimStatusSet::GetDeviceName() {
  if (const Fault f = Enter("GetDeviceName"); f != Fault::None) return FaultyText(f, m_garbage);
  const Row* row = Current();
  if (row == nullptr || row->nullDevice) return nullptr;
  return row->device.c_str();
}

int SimStatusSet::GetConnectState() {
  if (const Fault f = Enter("GetConnectState"); f != Fault::None) return FaultyNumber(f, INT_MIN);
  const Row* row = Current();
  return row ? row->state : 0;
}

int SimStatusSet::GetConnectType() {
  if (const Fault f = Enter("GetConnectType"); f != Fault::None) return FaultyNumber(f, INT_MAX);
  const Row* row = Current();
  return row ? row->type : 0;
}

int SimStatusSet::GetSignalStrength() {
  if (const Fault f = Enter("GetSignalStrength"); f != Fault::None) return FaultyNumber(f, INT_MIN);
  const Row* row = Current();
  return row ? row->signal : 0;
}

SimDeviceSet::SimDeviceSet(std::string owner, const std::vector<DeviceRecord>& records, FaultMap faults)
    : m_owner(std::move(owner)), m_faults(std::move(faults)), m_garbage(GarbageText()) {
  for (const auto& r : records) {
    m_rows.push_back({netconnect::FromUtf8(r.device), netconnect::FromUtf8(r.deviceType), netconnect::FromUtf8(r.mac),
                      r.nullMac, r.state, r.type});
  }
  ++g_liveSets;
}

Fault SimDeviceSet::Enter(const char* op) { return EnterCall(m_owner, "devices", op, m_faults); }

const SimDeviceSet::Row* SimDeviceSet::Current() const { return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr; }

void SimDeviceSet::Release() {
  const std::string owner = m_owner;
  const Fault fault = Journal(owner, "devices", "Release", m_faults);
  --g_liveSets;
  delete this;
  if (fault == Fault::Throw) Throw(owner, "devices", "Release");
}

bool SimDeviceSet::MoveFirst() {
  if (Enter("MoveFirst") != Fault::None) return false;
  m_pos = 0;
  return !m_rows.empty();
}

bool SimDeviceSet::MoveNext() {
  if (Enter("MoveNext") != Fault::None) return false;
  if (m_pos < m_rows.size()) ++m_pos;
  return m_pos < m_rows.size();
}

const unsigned short* SimDeviceSet::GetDeviceName() {
  if (const Fault f = Enter("GetDeviceName"); f != Fault::None) return FaultyText(f, m_garbage);
  const Row* row = Current();
  return row ? row->device.c_str() : nullptr;
}

const unsigned short* SimDeviceSet::GetDeviceType() {
  if (const Fault f = Enter("GetDeviceType"); f != Fault::None) return FaultyText(f, m_garbage);
  const Row* row = Current();
  return row ? row->deviceType.c_str() : nullptr;
}

int SimDeviceSet::GetConnectState() {
  if (const Fault f = Enter("GetConnectState"); f != Fault::None) return FaultyNumber(f, INT_MIN);
  const Row* row = Current();
  return row ? row->state : 0;
}

int SimDeviceSet::GetConnectType() {
  if (const Fault f = Enter("GetConnectType"); f != Fault::None) return FaultyNumber(f, INT_MAX);
  const Row* row = Current();
  return row ? row->type : 0;
}

const unsigned short* SimDeviceSet::GetMac() {
  if (const Fault f = Enter("GetMac"); f != Fault::None) return FaultyText(f, m_garbage);
  const Row* row = Current();
  if (row == nullptr || row->nullMac) return nullptr;
  return row->mac.c_str();
}

}  // namespace ncsim
