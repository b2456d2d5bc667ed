#include "service/record_fill.h"

#include <netconnect/contracts/common_library.h>

#include <algorithm>
#include <cstring>

namespace netconnect {

void CopyCappedText(unsigned short* field, std::size_t cap, const unsigned short* source) {
  if (source == nullptr) return;
  const std::size_t length = VELK_wcslen(source);
  std::memcpy(field, source, std::min(length, cap) * sizeof(unsigned short));
}

namespace {

template <std::size_t N>
void CopyField(unsigned short (&field)[N], const unsigned short* source) {
  CopyCappedText(field, N - 1, source);
}

}  // namespace

bool FillStatusRecord(INetConnectStatus& set, _ST_NETCONNECT_STATUS& record, StopAtNoState stop) {
  std::memset(&record, 0, sizeof record);
  return ReadStatusRecord(set, record, stop);
}

bool ReadStatusRecord(INetConnectStatus& set, _ST_NETCONNECT_STATUS& record, StopAtNoState stop) {
  record.nConnectState = set.GetConnectState();
  if (stop == StopAtNoState::Yes && record.nConnectState == NETCONNECT_STATE_NONE) return false;
  record.nConnectType = set.GetConnectType();
  record.nSignalStrength = set.GetSignalStrength();
  CopyField(record.szDeviceName, set.GetDeviceName());
  CopyField(record.szProfileName, set.GetProfileName());
  return true;
}

void ReadDeviceRecord(INetConnectDeviceList& set, _ST_NETCONNECT_DEVICE& record) {
  record.nConnectState = set.GetConnectState();
  record.nConnectType = set.GetConnectType();
  CopyField(record.szDeviceName, set.GetDeviceName());
  CopyField(record.szDeviceType, set.GetDeviceType());
  CopyField(record.szMac, set.GetMac());
}

}  // namespace netconnect
