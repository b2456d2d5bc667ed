#include <netconnect/CNetConnectPlugin.h>

CNetConnectPlugin* CNetConnectFactory::m_pPlugin = nullptr;

IBasePlugin* CreatePlugin() {
  if (CNetConnectFactory::m_pPlugin != nullptr) return CNetConnectFactory::m_pPlugin;
  try {
    CNetConnectFactory::m_pPlugin = new CNetConnectPlugin();
  } catch (...) {
    CNetConnectFactory::m_pPlugin = nullptr;
  }
  return CNetConnectFactory::m_pPlugin;
}

void ReleasePlugin() {
  try {
    delete CNetConnectFactory::m_pPlugin;
  } catch (...) {
    // A destructor that throws must not escape into the host's loader.
  }
  CNetConnectFactory::m_pPlugin = nullptr;
}
