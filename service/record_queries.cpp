// The merged status and device queries (first form: failure answers only).
#include "service/CNetConnectServiceImpl.h"

INetConnectStatus* CNetConnectServiceImpl::GetConnectStatus() { return nullptr; }
INetConnectDeviceList* CNetConnectServiceImpl::GetDeviceList() { return nullptr; }
