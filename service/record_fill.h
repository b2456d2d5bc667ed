#pragma once
// Filling the flat records from a record set's current record, shared by the
// event fan-out and the handle enumeration. Rules: the whole record is zeroed
// first; a text field takes at most its cap of units (255, 63 or 15) and stays
// NUL-terminated; a null or empty text leaves its field zero; integers are copied.

#include <netconnect/netconnect_interfaces.h>
#include <netconnect/netconnect_records.h>

#include <cstddef>

namespace netconnect {

// Copies min(length, cap) units of `source` into `field` (cap + 1 units, already zero).
void CopyCappedText(unsigned short* field, std::size_t cap, const unsigned short* source);

enum class StopAtNoState { No, Yes };

// Zeroes `record`, then reads state, type, signal, device name and profile name in
// that order. With StopAtNoState::Yes a state of NETCONNECT_STATE_NONE stops the
// reading there and the result is false; otherwise the result is true.
bool FillStatusRecord(INetConnectStatus& set, _ST_NETCONNECT_STATUS& record, StopAtNoState stop);
// The same reads into a record the caller has already zeroed (the handle table zeroes
// before it positions the set, and a second clearing would double the copy cost).
bool ReadStatusRecord(INetConnectStatus& set, _ST_NETCONNECT_STATUS& zeroed, StopAtNoState stop);

// Reads state, type, device name, device type and MAC, in that order, into a record
// the caller has already zeroed.
void ReadDeviceRecord(INetConnectDeviceList& set, _ST_NETCONNECT_DEVICE& zeroed);

}  // namespace netconnect
