// Listener forwarding and callback fan-out (first form: failure answers only).
#include "service/CNetConnectServiceImpl.h"

bool CNetConnectServiceImpl::RegisterNetConnectEvent(INetConnectEvent* /*listener*/) { return false; }
bool CNetConnectServiceImpl::UnRegisterNetConnectEvent(INetConnectEvent* /*listener*/) { return false; }
bool CNetConnectServiceImpl::RegisterNetConnectEvent(NetConnectCallBackFun /*callback*/) { return false; }
bool CNetConnectServiceImpl::UnRegisterNetConnectEvent(NetConnectCallBackFun /*callback*/) { return false; }
bool CNetConnectServiceImpl::SendCallBackFuns(int /*code*/, void* /*data*/) { return false; }
void CNetConnectServiceImpl::OnConnectState(INetConnectStatus* /*status*/) {}
void CNetConnectServiceImpl::OnConnectMessage(const unsigned short* /*text*/) {}
