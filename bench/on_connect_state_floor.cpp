/*
 * Copies the set's first row into a flat record on the stack and hands it to each callback under
 * the mutex.
 */
#include "bench/on_connect_state_floor.h"

#include <cstring>

#include "bench/floor_fill.h"

namespace netconnect::bench {

namespace {

void CopyField(unsigned short (&field)[256], const unsigned short* text) {
  // Null text leaves the field as the caller zeroed it; 300 units are cut to 255, so the last
  // stays 0.
  if (text != nullptr) CopyText(field, text, VELK_wcslen(text));
}

}  // namespace

void FloorOnConnectState(INetConnectStatus* status, JMutex& mutex,
                         const std::vector<NetConnectCallBackFun>& callbacks) {
  if (status == nullptr || !status->MoveFirst()) return;
  _ST_NETCONNECT_STATUS record;
  std::memset(&record, 0, sizeof record);
  record.nConnectState = status->GetConnectState();
  if (record.nConnectState == -1) return;
  record.nConnectType = status->GetConnectType();
  record.nSignalStrength = status->GetSignalStrength();
  CopyField(record.szDeviceName, status->GetDeviceName());
  CopyField(record.szProfileName, status->GetProfileName());
  mutex.Lock();
  // The record dies with this call, so a callback must not keep the pointer.
  for (NetConnectCallBackFun f : callbacks) f(NETCONNECT_EVENT_STATE, &record);
  mutex.Unlock();
}

}  // namespace netconnect::bench
