#pragma once
// The plugin object the host drives, and the factory pointer behind CreatePlugin.
//
// Lifecycle the host follows: CreatePlugin, SetPluginContainer, Init,
// QueryInterface(NETCONNECT_SERVICE_INTERFACE_ID), OnDestroy, ReleasePlugin.
// The plugin owns the service; OnDestroy destroys it, the destructor does not. Where a
// back-end still holds the service, or an event call still runs in it, OnDestroy keeps
// it alive as an inert sink instead (docs/backend-delivery-rule.md).
//
// One plugin per process: CreatePlugin hands out the one plugin object of the process
// to every caller, and ReleasePlugin ends it for all of them. Two hosts in one process
// share it, so the first to release it ends the other's service too.

#include <netconnect/export.h>
#include <netconnect/netconnect_interfaces.h>

class CNetConnectServiceImpl;

class NETCONNECT_API CNetConnectPlugin : public IBasePlugin {
 public:
  CNetConnectPlugin();

  void Release() override;
  int GetLastError() override;
  ~CNetConnectPlugin() override;
  void SetPluginContainer(IPluginContainer* container) override;
  bool Init() override;
  bool QueryInterface(int interfaceId, IBaseInterface** out) override;
  int GetPluginType() override;
  const char* GetCLSID() override;
  int GetVersion() override;
  const char* GetPluginName() override;
  bool IsAllowRelease() override;
  void OnDestroy() override;

  // The host container every lookup of the library starts from; null until handed over.
  static IPluginContainer* GetPluginContainer();
  static IPluginContainer* m_pIPluginContainer;

 private:
  CNetConnectServiceImpl* m_pService;
  int m_nLastError;
};

class NETCONNECT_API CNetConnectFactory {
 public:
  // The one plugin object of the process, or null.
  static CNetConnectPlugin* m_pPlugin;
};

// Identity of this plugin.
inline constexpr const char* NETCONNECT_PLUGIN_CLSID = "84CC0B43-5AEB-4de3-9FA1-98B97D73E13E";
inline constexpr const char* NETCONNECT_PLUGIN_NAME = "NetConnectPlugin";
inline constexpr int NETCONNECT_PLUGIN_VERSION = 257;  // 0x0101
inline constexpr int NETCONNECT_PLUGIN_TYPE = 1;

// The entry points, exported under their plain names.
NETCONNECT_ENTRY IBasePlugin* CreatePlugin();
NETCONNECT_ENTRY void ReleasePlugin();
