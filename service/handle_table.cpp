// The handle table and flat-record enumeration. None of these operations catches:
// exceptions from a set, and a failure to allocate an entry, reach the caller.
//
// Each entry keeps whether its own walk has positioned its set on the first record
// (bEnumStarted), so walks of different handles never disturb one another and a walk
// begun after an abandoned one still starts at its set's first record.
#include "service/CNetConnectServiceImpl.h"
#include "service/record_fill.h"

using NETCONNECT_DATA::_EN_NETCONNECT_HANDLE;

namespace {

bool IsRecordSetKind(_EN_NETCONNECT_HANDLE kind) {
  return kind == NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS || kind == NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE;
}

// One step of a walk: position on the first record when the walk has not yet, copy
// the current record, step on. The buffer is zeroed before anything is asked. The
// entry is looked up again to change it: the set's calls may have changed the table.
template <typename Set, typename Record, typename Fill>
int NextRecord(netconnect::HandleMap& table, const void* handle, bool started, Set& set, void* buffer, Fill fill) {
  auto& record = *static_cast<Record*>(buffer);
  netconnect::ZeroRecord(&record, sizeof(Record));
  if (!started) {
    if (!set.MoveFirst()) return ENUM_NEXT_EMPTY;
    if (_ST_NETCONNECT_HANDLE* entry = table.Find(handle)) entry->bEnumStarted = true;
  }
  fill(set, record);
  if (!set.MoveNext()) {
    // That was the last record: the entry is saved again, ready for a new walk.
    if (_ST_NETCONNECT_HANDLE* entry = table.Find(handle)) {
      entry->bEnumActive = false;
      entry->bEnumStarted = false;
    }
  }
  return ENUM_NEXT_OK;
}

// The step of a walk the lookup found active, out of line: the lookup alone then needs
// no saved registers, which is what a refused or finished handle costs.
[[gnu::noinline]] int StepWalk(netconnect::HandleMap& table, const void* handle, _EN_NETCONNECT_HANDLE kind,
                               bool started, void* record) {
  // The kind vouches for the interface behind the handle; it cannot be checked.
  void* set = const_cast<void*>(handle);
  if (kind == NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS) {
    return NextRecord<INetConnectStatus, _ST_NETCONNECT_STATUS>(
        table, handle, started, *static_cast<INetConnectStatus*>(set), record,
        [](INetConnectStatus& s, _ST_NETCONNECT_STATUS& r) {
          netconnect::ReadStatusRecord(s, r, netconnect::StopAtNoState::No);
        });
  }
  return NextRecord<INetConnectDeviceList, _ST_NETCONNECT_DEVICE>(
      table, handle, started, *static_cast<INetConnectDeviceList*>(set), record, netconnect::ReadDeviceRecord);
}

}  // namespace

void CNetConnectServiceImpl::SaveHandle(void* handle, _EN_NETCONNECT_HANDLE kind) {
  if (handle == nullptr) return;
  // An entry already there keeps its kind and its state.
  m_mapHandle.TryEmplace(handle, _ST_NETCONNECT_HANDLE{kind, false, false});
}

bool CNetConnectServiceImpl::CloseHandle(void* handle) {
  if (handle == nullptr) return false;
  const _ST_NETCONNECT_HANDLE* entry = m_mapHandle.Find(handle);
  if (entry == nullptr) return false;
  const auto kind = entry->eHandleType;
  // The entry goes first: a Release that throws has still ended the set, and an entry
  // left behind would let a second CloseHandle release it again.
  m_mapHandle.Erase(handle);
  // Only the two record-set kinds are known to have a Release; other kinds are the caller's.
  switch (kind) {
    case NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS:
      static_cast<INetConnectStatus*>(handle)->Release();
      break;
    case NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE:
      static_cast<INetConnectDeviceList*>(handle)->Release();
      break;
  }
  return true;
}

bool CNetConnectServiceImpl::EnumInitHandle(const void* handle, _EN_NETCONNECT_HANDLE kind) {
  if (handle == nullptr) return false;
  _ST_NETCONNECT_HANDLE* entry = m_mapHandle.Find(handle);
  if (entry == nullptr || entry->eHandleType != kind) return false;
  entry->bEnumActive = true;
  entry->bEnumStarted = false;  // every walk starts from the set's first record
  return true;
}

int CNetConnectServiceImpl::EnumNextHandle(const void* handle, _EN_NETCONNECT_HANDLE kind, void* record) {
  if (handle == nullptr || record == nullptr) return ENUM_NEXT_INVALID_ARG;
  const _ST_NETCONNECT_HANDLE* entry = m_mapHandle.Find(handle);
  if (entry == nullptr || entry->eHandleType != kind || !entry->bEnumActive) return ENUM_NEXT_NOT_ACTIVE;
  if (!IsRecordSetKind(kind)) return ENUM_NEXT_BAD_KIND;
  return StepWalk(m_mapHandle, handle, kind, entry->bEnumStarted, record);
}
