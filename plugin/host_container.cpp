// The process-wide container, apart from the plugin object: the service and the logic
// read it here, so that reaching it reaches nothing that builds the service.
#include "logic/host_container.h"

#include <netconnect/CNetConnectPlugin.h>

IPluginContainer* CNetConnectPlugin::m_pIPluginContainer = nullptr;

IPluginContainer* CNetConnectPlugin::GetPluginContainer() { return m_pIPluginContainer; }

IPluginContainer* netconnect::HostContainer() noexcept { return CNetConnectPlugin::m_pIPluginContainer; }
