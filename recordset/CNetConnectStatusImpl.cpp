/*
 * Presents several back-end status sets as one by passing the list and the position to the shared
 * cursor. Sets are added first, then walked with MoveFirst and MoveNext while the getters read the
 * current record, and Release ends everything.
 */
#include "recordset/CNetConnectStatusImpl.h"

#include "recordset/merged_cursor.h"

namespace {

using Cursor = netconnect::MergedCursor<INetConnectStatus>;

}  // namespace

CNetConnectStatusImpl::CNetConnectStatusImpl() {
  // Room for the three back-ends up front: the service's adds then never fail to grow
  // the list, which would drop a back-end set that nobody releases.
  m_vecStatus.reserve(3);
  // Taken after reserve, which may reallocate and invalidate earlier iterators.
  m_itCurrent = m_vecStatus.end();
}

CNetConnectStatusImpl::~CNetConnectStatusImpl() = default;

void CNetConnectStatusImpl::AddNetConnectStatus(INetConnectStatus* status) {
  Cursor::Add(m_vecStatus, m_itCurrent, status);
}

void CNetConnectStatusImpl::Release() {
  Cursor::ReleaseAll(m_vecStatus);
  // Requires an object made with new; texts obtained from m_strEmpty end here too.
  delete this;
}

int CNetConnectStatusImpl::GetLastError() { return 0; }

bool CNetConnectStatusImpl::MoveFirst() { return Cursor::MoveFirst(m_vecStatus, m_itCurrent); }

// With sets of 0, 2 and 1 records, MoveFirst lands on the second set, two MoveNext calls return
// true, and the third returns false.
bool CNetConnectStatusImpl::MoveNext() { return Cursor::MoveNext(m_vecStatus, m_itCurrent); }

const unsigned short* CNetConnectStatusImpl::GetProfileName() {
  return Cursor::Get(m_vecStatus, m_itCurrent, &INetConnectStatus::GetProfileName, m_strEmpty.c_str());
}

const unsigned short* CNetConnectStatusImpl::GetDeviceName() {
  return Cursor::Get(m_vecStatus, m_itCurrent, &INetConnectStatus::GetDeviceName, m_strEmpty.c_str());
}

int CNetConnectStatusImpl::GetConnectState() {
  return Cursor::Get(m_vecStatus, m_itCurrent, &INetConnectStatus::GetConnectState, 0);
}

int CNetConnectStatusImpl::GetConnectType() {
  return Cursor::Get(m_vecStatus, m_itCurrent, &INetConnectStatus::GetConnectType, 0);
}

// A result of 0 may also mean no current record or a back-end exception.
int CNetConnectStatusImpl::GetSignalStrength() {
  return Cursor::Get(m_vecStatus, m_itCurrent, &INetConnectStatus::GetSignalStrength, 0);
}

const unsigned short* CNetConnectStatusImpl::GetMac() { return m_strEmpty.c_str(); }
