// The handle table and flat-record enumeration (first form: failure answers only).
#include "service/CNetConnectServiceImpl.h"

void CNetConnectServiceImpl::SaveHandle(void* /*handle*/, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE /*kind*/) {}
bool CNetConnectServiceImpl::CloseHandle(void* /*handle*/) { return false; }
bool CNetConnectServiceImpl::EnumInitHandle(const void* /*handle*/, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE /*kind*/) {
  return false;
}
int CNetConnectServiceImpl::EnumNextHandle(const void* /*handle*/, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE /*kind*/,
                                           void* /*record*/) {
  return ENUM_NEXT_INVALID_ARG;
}
