/*
 * Copies a device set's current entry into a flat record, cutting each text to fit its array.
 */
#include "service/record_fill.h"

#include <netconnect/contracts/common_library.h>

#include <algorithm>
#include <cstring>

namespace netconnect {

namespace {

template <std::size_t N>
void CopyField(unsigned short (&field)[N], const unsigned short* source) {
  // The array's own bound gives the cap, so the last unit keeps the caller's zero as terminator.
  CopyCappedText(field, N - 1, source);
}

}  // namespace

void ReadDeviceRecord(INetConnectDeviceList& set, _ST_NETCONNECT_DEVICE& record) {
  record.nConnectState = set.GetConnectState();
  record.nConnectType = set.GetConnectType();
  CopyField(record.szDeviceName, set.GetDeviceName());
  CopyField(record.szDeviceType, set.GetDeviceType());
  CopyField(record.szMac, set.GetMac());
}

}  // namespace netconnect
