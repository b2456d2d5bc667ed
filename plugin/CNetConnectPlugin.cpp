#include <netconnect/CNetConnectPlugin.h>

#include <new>

#include "service/CNetConnectServiceImpl.h"
#include "service/service_retirement.h"

CNetConnectPlugin::CNetConnectPlugin() : m_pService(nullptr), m_nLastError(0) {}

// The service is destroyed by OnDestroy; a plugin destroyed without it leaves the service alive.
CNetConnectPlugin::~CNetConnectPlugin() {
  m_pIPluginContainer = nullptr;
  m_pService = nullptr;
}

void CNetConnectPlugin::Release() {}

int CNetConnectPlugin::GetLastError() { return m_nLastError; }

void CNetConnectPlugin::SetPluginContainer(IPluginContainer* container) {
  if (container != nullptr) m_pIPluginContainer = container;
}

bool CNetConnectPlugin::Init() {
  if (m_pService != nullptr) return true;
  try {
    m_pService = new CNetConnectServiceImpl();
  } catch (...) {
    return false;
  }
  try {
    m_pService->Init();
  } catch (...) {
    // The service's own registration outcome never decides the plugin's answer.
  }
  return true;
}

bool CNetConnectPlugin::QueryInterface(int interfaceId, IBaseInterface** out) {
  if (interfaceId != NETCONNECT_SERVICE_INTERFACE_ID) {
    if (out != nullptr) *out = nullptr;
    m_nLastError = -1;
    return false;
  }
  if (m_pService == nullptr || out == nullptr) return false;
  *out = static_cast<INetConnectService*>(m_pService);
  m_nLastError = 0;
  return true;
}

int CNetConnectPlugin::GetPluginType() {
  m_nLastError = 0;
  return NETCONNECT_PLUGIN_TYPE;
}

const char* CNetConnectPlugin::GetCLSID() {
  m_nLastError = 0;
  return NETCONNECT_PLUGIN_CLSID;
}

int CNetConnectPlugin::GetVersion() {
  m_nLastError = 0;
  return NETCONNECT_PLUGIN_VERSION;
}

const char* CNetConnectPlugin::GetPluginName() {
  m_nLastError = 0;
  return NETCONNECT_PLUGIN_NAME;
}

bool CNetConnectPlugin::IsAllowRelease() { return true; }

void CNetConnectPlugin::OnDestroy() {
  if (m_pService == nullptr) return;
  auto letGo = netconnect::SiblingsLetGo::NotEvery;
  try {
    letGo = netconnect::LeaveEverySibling(*m_pService);  // the service's OnDestroy
  } catch (...) {
    // Shutdown goes on: the host is ending the plugin either way.
  }
  // Deleted, or kept alive and inert where a back-end or a running event call still holds it.
  netconnect::EndService(m_pService, letGo);
  m_pService = nullptr;
}
