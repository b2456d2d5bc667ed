#pragma once
// The one object behind INetConnectService. It owns no connection: it routes
// requests to the back-end of the requested type, registers itself as event sink
// with every back-end and as listener with the multi-device manager, fans events
// out to plain callbacks, and keeps the handle table for flat-record enumeration.

#include <netconnect/contracts/common_library.h>
#include <netconnect/export.h>
#include <netconnect/netconnect_interfaces.h>
#include <netconnect/utf16_string.h>

#include <atomic>

#include "service/callback_list.h"
#include "service/handle_map.h"
#include "service/service_retirement.h"

class INetConnectBase;

class NETCONNECT_API CNetConnectServiceImpl : public virtual INetConnectService,
                                              public virtual INetConnectEvent,
                                              public virtual IDeviceMgrEvent {
 public:
  CNetConnectServiceImpl();

  // INetConnectService, in its order.
  void Release() override;
  int GetLastError() override;
  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;
  bool Disconnect(const unsigned short* name, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;
  void CancelConnect() override;
  INetConnectStatus* GetConnectStatus() override;
  INetConnectDeviceList* GetDeviceList() override;
  bool RegisterNetConnectEvent(INetConnectEvent* listener) override;
  bool UnRegisterNetConnectEvent(INetConnectEvent* listener) override;
  bool RegisterNetConnectEvent(NetConnectCallBackFun callback) override;
  bool UnRegisterNetConnectEvent(NetConnectCallBackFun callback) override;
  void SaveHandle(void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind) override;
  bool CloseHandle(void* handle) override;
  bool EnumInitHandle(const void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind) override;
  int EnumNextHandle(const void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind, void* record) override;
  bool IsReady(NETCONNECT_DATA::_EN_CONNECT_TYPE type) override;

  // Destruction undoes no registration and releases no saved handle.
  virtual ~CNetConnectServiceImpl();

  // INetConnectEvent and IDeviceMgrEvent.
  void OnConnectState(INetConnectStatus* status) override;
  void OnConnectMessage(const unsigned short* text) override;
  bool OnDeviceMgrEvent(unsigned long event, void* data) override;

  // Registers with the back-ends of the types 0, 1, 2, 1 and with the multi-device manager.
  void Init();
  // Leaves the multi-device manager, then the back-ends in the order 0, 1, 2, 1. The
  // plugin then deletes the service, unless a sibling did not let go or an event call is
  // still running: then the service is retired, alive and inert (service_retirement.h).
  void OnDestroy();

  // The back-end serving `type`, looked up afresh; null for types without one.
  INetConnectBase* GetINetConnectBaseInstance(NETCONNECT_DATA::_EN_CONNECT_TYPE type);
  bool DoConnect(void* param);
  bool DoDisconnect(const netconnect::Utf16String& name);
  void DoCancelConnectThread();
  // Calls every registered callback with (code, data) under m_mutex; false for null data
  // or when a callback threw (the others are still called). Callbacks may register and
  // unregister callbacks from inside the call: one removed is not called later in this
  // walk, one added is first called by the next event. A callback may also end the
  // plugin (OnDestroy, then ReleasePlugin) from inside its call: the service is then
  // retired, not freed, the walk calls no callback after it, and returns normally.
  bool SendCallBackFuns(int code, void* data);

 private:
  // Retiring drops every callback, under m_mutex.
  friend void netconnect::EndService(CNetConnectServiceImpl* service, netconnect::SiblingsLetGo siblings);

  // Written by Connect and Disconnect, read by the Do steps from any thread: the last
  // stored type wins, so relaxed ordering is all that is needed.
  std::atomic<NETCONNECT_DATA::_EN_CONNECT_TYPE> m_eConnectType;
  // Registration order, duplicates kept; guarded by m_mutex, which is held for the
  // whole walk. Callbacks may change it from inside a walk (see callback_list.h).
  netconnect::CallbackList<NetConnectCallBackFun> m_vecCallBackFuns;
  netconnect::HandleMap m_mapHandle;
  JMutex m_mutex;
};

static_assert(sizeof(std::atomic<NETCONNECT_DATA::_EN_CONNECT_TYPE>) == sizeof(NETCONNECT_DATA::_EN_CONNECT_TYPE));
