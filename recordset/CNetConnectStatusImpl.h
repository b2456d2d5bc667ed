#pragma once
// The merged connection-status set GetConnectStatus hands out: one INetConnectStatus
// over the status sets of every back-end, walked as one list (see merged_cursor.h).
// It owns the back-end sets it holds; only Release ends them.

#include <netconnect/export.h>
#include <netconnect/netconnect_interfaces.h>
#include <netconnect/utf16_string.h>

#include <vector>

class NETCONNECT_API CNetConnectStatusImpl : public INetConnectStatus {
 public:
  // Empty list, position past the end.
  CNetConnectStatusImpl();
  CNetConnectStatusImpl(const CNetConnectStatusImpl&) = delete;
  CNetConnectStatusImpl& operator=(const CNetConnectStatusImpl&) = delete;

  // INetConnectStatus, in its order. No operation lets an exception out.
  // Releases every back-end set (also past one that throws), then destroys this set.
  void Release() override;
  int GetLastError() override;  // always 0
  bool MoveFirst() override;
  bool MoveNext() override;
  // Past the last record: the empty text, or 0. After a back-end exception: null, or 0.
  const unsigned short* GetProfileName() override;
  const unsigned short* GetDeviceName() override;
  int GetConnectState() override;
  int GetConnectType() override;
  int GetSignalStrength() override;

  // Discards the list; releases no back-end set.
  virtual ~CNetConnectStatusImpl();
  // Status records carry no MAC: always the empty text, in every state.
  virtual const unsigned short* GetMac();

  // Appends `status` (taking it over) and puts the position back on the first entry;
  // null changes nothing. No duplicate check: a set must not be added twice.
  void AddNetConnectStatus(INetConnectStatus* status);

 private:
  std::vector<INetConnectStatus*> m_vecStatus;
  std::vector<INetConnectStatus*>::iterator m_itCurrent;
  netconnect::Utf16String m_strEmpty;
};
