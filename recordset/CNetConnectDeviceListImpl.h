#pragma once
// The merged device list GetDeviceList hands out: one INetConnectDeviceList over the
// device lists of every back-end, walked as one list (see merged_cursor.h). It owns
// the back-end sets it holds; only Release ends them.

#include <netconnect/export.h>
#include <netconnect/netconnect_interfaces.h>
#include <netconnect/utf16_string.h>

#include <vector>

class NETCONNECT_API CNetConnectDeviceListImpl : public INetConnectDeviceList {
 public:
  // Empty list, position past the end.
  CNetConnectDeviceListImpl();
  CNetConnectDeviceListImpl(const CNetConnectDeviceListImpl&) = delete;
  CNetConnectDeviceListImpl& operator=(const CNetConnectDeviceListImpl&) = delete;

  // INetConnectDeviceList, in its order. Every operation but GetMac catches.
  // Releases every back-end set (also past one that throws), then destroys this set.
  void Release() override;
  int GetLastError() override;  // always 0
  bool MoveFirst() override;
  bool MoveNext() override;
  // Past the last record: the empty text, or 0. After a back-end exception: null, or 0.
  const unsigned short* GetDeviceName() override;
  const unsigned short* GetDeviceType() override;
  int GetConnectState() override;
  int GetConnectType() override;
  // The current back-end set's answer unchanged, null past the last record. Not
  // guarded: an exception from the back-end set reaches the caller.
  const unsigned short* GetMac() override;

  // Discards the list; releases no back-end set.
  virtual ~CNetConnectDeviceListImpl();

  // Appends `list` (taking it over) and puts the position back on the first entry;
  // null changes nothing. No duplicate check: a set must not be added twice.
  void AddNetConnectDeviceList(INetConnectDeviceList* list);

 private:
  std::vector<INetConnectDeviceList*> m_vecDeviceList;
  std::vector<INetConnectDeviceList*>::iterator m_itCurrent;
  netconnect::Utf16String m_strEmpty;
};
