#pragma once
// Static operations with no instance state: the back-end lookups through the host
// container, and the carrier operations (IMSI, roaming, feature switches) that the
// library exports for the host and the sibling plugins.
//
// Every lookup asks the container afresh; nothing found is cached or released.
// A missing container, a miss or an exception from the container all give null.

#include <netconnect/export.h>
#include <netconnect/netconnect_interfaces.h>

#include <set>
#include <string>

class INetConnectBase;

class NETCONNECT_API CNetConnectLogic {
 public:
  CNetConnectLogic();
  ~CNetConnectLogic();

  static INetConnectBase* GetIDialUpServiceInterface();
  static INetConnectBase* GetIWiFiManServiceInterface();
  // The WLAN back-end is the Wi-Fi manager.
  static INetConnectBase* GetIWLANServiceInterface();
  static INetConnectBase* GetINDISServiceInterface();
  // Interface 2 of the multi-device manager, untyped; nothing in this library calls it.
  static IBaseInterface* GetIMultiDeviceMgrInterface();

  // The SIM's IMSI: whole for length 0, its first `length` characters otherwise,
  // empty when the IMSI is shorter than `length` or cannot be read.
  static std::string GetIMSINumber(unsigned int length);
  // True when the registered network's code differs from the IMSI's home code,
  // except for the national pair "23203"/"23207". Every failure answers false.
  static bool CheckRoamFromIMSI(IPluginContainer* container);
  // True when `name` (null counts as empty; empty is never enabled) is in m_setFuncEnable.
  static bool IsFuncEnable(const char* name);

  // Enabled feature names, filled by code outside the library. Not locked: writers
  // must make sure no lookup runs at the same time.
  static std::set<std::string> m_setFuncEnable;
};
