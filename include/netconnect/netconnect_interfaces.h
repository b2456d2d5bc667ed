#pragma once
// The interface catalogue. Each interface is an abstract class whose operations are
// called through the object's table of operations in the order declared here: that
// order is the contract with separately built hosts and plugins. Never reorder,
// insert or remove an operation. Only IBasePlugin declares a (virtual) destructor;
// the other objects end through Release or the plugin's destroy sequence.

#include <netconnect/netconnect_types.h>

#include <type_traits>

class IPluginContainer;
class INetConnectStatus;
class INetConnectDeviceList;

class IBaseInterface {
 public:
  virtual void Release() = 0;
  virtual int GetLastError() = 0;
};

class IDestroyEvent {
 public:
  virtual void OnDestroy() = 0;
};

class IBasePlugin : public IBaseInterface, public IDestroyEvent {
 public:
  virtual ~IBasePlugin() = default;
  virtual void SetPluginContainer(IPluginContainer* container) = 0;
  virtual bool Init() = 0;
  virtual bool QueryInterface(int interfaceId, IBaseInterface** out) = 0;
  virtual int GetPluginType() = 0;
  virtual const char* GetCLSID() = 0;
  virtual int GetVersion() = 0;
  virtual const char* GetPluginName() = 0;
  virtual bool IsAllowRelease() = 0;
};

// A cursor over records; the getters of the derived interfaces read the current one.
class IRecordSet : public IBaseInterface {
 public:
  virtual bool MoveFirst() = 0;
  virtual bool MoveNext() = 0;
};

class INetConnectStatus : public IRecordSet {
 public:
  virtual const unsigned short* GetProfileName() = 0;
  virtual const unsigned short* GetDeviceName() = 0;
  virtual int GetConnectState() = 0;  // NETCONNECT_STATE_NONE: the record carries no state
  virtual int GetConnectType() = 0;
  virtual int GetSignalStrength() = 0;
};

class INetConnectDeviceList : public IRecordSet {
 public:
  virtual const unsigned short* GetDeviceName() = 0;
  virtual const unsigned short* GetDeviceType() = 0;
  virtual int GetConnectState() = 0;
  virtual int GetConnectType() = 0;
  virtual const unsigned short* GetMac() = 0;
};

// The connection-event sink that back-ends call. Arguments are valid only during the call.
class INetConnectEvent {
 public:
  virtual void OnConnectState(INetConnectStatus* status) = 0;
  virtual void OnConnectMessage(const unsigned short* text) = 0;
};

// The device-event sink that the multi-device manager calls.
class IDeviceMgrEvent {
 public:
  virtual bool OnDeviceMgrEvent(unsigned long event, void* data) = 0;
};

// The service handed out for interface id NETCONNECT_SERVICE_INTERFACE_ID.
class INetConnectService : public IBaseInterface {
 public:
  virtual bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) = 0;
  virtual bool Disconnect(const unsigned short* name, NETCONNECT_DATA::_EN_CONNECT_TYPE type) = 0;
  virtual void CancelConnect() = 0;
  // The caller owns the returned record sets and ends them with Release.
  virtual INetConnectStatus* GetConnectStatus() = 0;
  virtual INetConnectDeviceList* GetDeviceList() = 0;
  virtual bool RegisterNetConnectEvent(INetConnectEvent* listener) = 0;
  virtual bool UnRegisterNetConnectEvent(INetConnectEvent* listener) = 0;
  virtual bool RegisterNetConnectEvent(NetConnectCallBackFun callback) = 0;
  virtual bool UnRegisterNetConnectEvent(NetConnectCallBackFun callback) = 0;
  virtual void SaveHandle(void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind) = 0;
  virtual bool CloseHandle(void* handle) = 0;
  virtual bool EnumInitHandle(const void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind) = 0;
  // record: a _ST_NETCONNECT_STATUS (kind 0) or _ST_NETCONNECT_DEVICE (kind 1) buffer.
  virtual int EnumNextHandle(const void* handle, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind, void* record) = 0;
  virtual bool IsReady(NETCONNECT_DATA::_EN_CONNECT_TYPE type) = 0;
};

// Interface id of INetConnectService in the plugin's QueryInterface.
inline constexpr int NETCONNECT_SERVICE_INTERFACE_ID = 16385;  // 0x4001

// The rules the binary interface rests on, checked wherever the catalogue is included:
// an interface is a table of operations only (abstract, nothing to construct), and only
// IBasePlugin is ended through its table (a virtual destructor adds two slots to it).
#define NC_INTERFACE_RULES(I, virtualDestructor)                         \
  static_assert(std::is_abstract_v<I>, #I " must stay abstract");        \
  static_assert(std::has_virtual_destructor_v<I> == (virtualDestructor), \
                #I ": only IBasePlugin declares a virtual destructor");
NC_INTERFACE_RULES(IBaseInterface, false)
NC_INTERFACE_RULES(IDestroyEvent, false)
NC_INTERFACE_RULES(IBasePlugin, true)
NC_INTERFACE_RULES(IRecordSet, false)
NC_INTERFACE_RULES(INetConnectStatus, false)
NC_INTERFACE_RULES(INetConnectDeviceList, false)
NC_INTERFACE_RULES(INetConnectEvent, false)
NC_INTERFACE_RULES(IDeviceMgrEvent, false)
NC_INTERFACE_RULES(INetConnectService, false)
