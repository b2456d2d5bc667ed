#include "recordset/CNetConnectDeviceListImpl.h"

#include "recordset/merged_cursor.h"

namespace {

using Cursor = netconnect::MergedCursor<INetConnectDeviceList>;

}  // namespace

CNetConnectDeviceListImpl::CNetConnectDeviceListImpl() {
  // Room for the three back-ends up front: the service's adds then never fail to grow
  // the list, which would drop a back-end set that nobody releases.
  m_vecDeviceList.reserve(3);
  m_itCurrent = m_vecDeviceList.end();
}

CNetConnectDeviceListImpl::~CNetConnectDeviceListImpl() = default;

void CNetConnectDeviceListImpl::AddNetConnectDeviceList(INetConnectDeviceList* list) {
  Cursor::Add(m_vecDeviceList, m_itCurrent, list);
}

void CNetConnectDeviceListImpl::Release() {
  Cursor::ReleaseAll(m_vecDeviceList);
  delete this;
}

int CNetConnectDeviceListImpl::GetLastError() { return 0; }

bool CNetConnectDeviceListImpl::MoveFirst() { return Cursor::MoveFirst(m_vecDeviceList, m_itCurrent); }

bool CNetConnectDeviceListImpl::MoveNext() { return Cursor::MoveNext(m_vecDeviceList, m_itCurrent); }

const unsigned short* CNetConnectDeviceListImpl::GetDeviceName() {
  return Cursor::Get(m_vecDeviceList, m_itCurrent, &INetConnectDeviceList::GetDeviceName, m_strEmpty.c_str());
}

const unsigned short* CNetConnectDeviceListImpl::GetDeviceType() {
  return Cursor::Get(m_vecDeviceList, m_itCurrent, &INetConnectDeviceList::GetDeviceType, m_strEmpty.c_str());
}

int CNetConnectDeviceListImpl::GetConnectState() {
  return Cursor::Get(m_vecDeviceList, m_itCurrent, &INetConnectDeviceList::GetConnectState, 0);
}

int CNetConnectDeviceListImpl::GetConnectType() {
  return Cursor::Get(m_vecDeviceList, m_itCurrent, &INetConnectDeviceList::GetConnectType, 0);
}

const unsigned short* CNetConnectDeviceListImpl::GetMac() {
  // Deliberately unguarded: callers of the device list see the back-end's exception.
  if (m_itCurrent == m_vecDeviceList.end()) return nullptr;
  return (*m_itCurrent)->GetMac();
}
