#pragma once
// The host's plugin container as this library sees it. Only the 11th operation,
// QueryPluginInterface, is called; the slots before it hold the container's other
// operations and are declared so that the 11th lands where the host put it.

#include <netconnect/netconnect_interfaces.h>

class IPluginContainer : public IBaseInterface {
 public:
  virtual void ReservedContainerSlot3() {}
  virtual void ReservedContainerSlot4() {}
  virtual void ReservedContainerSlot5() {}
  virtual void ReservedContainerSlot6() {}
  virtual void ReservedContainerSlot7() {}
  virtual void ReservedContainerSlot8() {}
  virtual void ReservedContainerSlot9() {}
  virtual void ReservedContainerSlot10() {}
  // Finds a plugin's interface by class id text and interface id; *out is null when
  // nothing was found. Callers null *out first and ignore the result.
  virtual bool QueryPluginInterface(const char* classId, int interfaceId, IBaseInterface** out) = 0;
};
NC_INTERFACE_RULES(IPluginContainer, false)
