#pragma once
// Filling the flat records from a record set's current record, shared by the
// event fan-out and the handle enumeration. Rules: the whole record is zeroed
// first; a text field takes at most its cap of units (255, 63 or 15) and stays
// NUL-terminated; a null or empty text leaves its field zero; integers are copied.

#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect_interfaces.h>
#include <netconnect/netconnect_records.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace netconnect {

// A size the compiler cannot see through, so that memset and memcpy stay calls into the C
// library. A fixed or bounded size it expands inline as `rep stos` or `rep movs`: for a
// record of a kilobyte that flips, on some processors, between two speeds about 1.3x
// apart, and for a text of a few dozen units it costs more than the text's whole copy.
inline std::size_t OpaqueSize(std::size_t size) {
  asm("" : "+r"(size));
  return size;
}

// Zeroes `size` bytes of a flat record through the C library's memset.
inline void ZeroRecord(void* record, std::size_t size) { std::memset(record, 0, OpaqueSize(size)); }

// Copies min(length, cap) units of `source` into `field` (cap + 1 units, already zero),
// through the C library's memcpy. Inline with ReadStatusRecord: a walk calls them for
// every record.
inline void CopyCappedText(unsigned short* field, std::size_t cap, const unsigned short* source) {
  if (source == nullptr) return;
  const std::size_t units = std::min<std::size_t>(VELK_wcslen(source), cap);
  std::memcpy(field, source, OpaqueSize(units * sizeof(unsigned short)));
}

enum class StopAtNoState { No, Yes };

// Reads state, type, signal, device name and profile name, in that order, into a record
// the caller has already zeroed (the handle table zeroes before it positions the set, and
// a second clearing would double the copy cost). With StopAtNoState::Yes a state of
// NETCONNECT_STATE_NONE stops the reading there and the result is false; otherwise the
// result is true.
inline bool ReadStatusRecord(INetConnectStatus& set, _ST_NETCONNECT_STATUS& zeroed, StopAtNoState stop) {
  zeroed.nConnectState = set.GetConnectState();
  if (stop == StopAtNoState::Yes && zeroed.nConnectState == NETCONNECT_STATE_NONE) return false;
  zeroed.nConnectType = set.GetConnectType();
  zeroed.nSignalStrength = set.GetSignalStrength();
  CopyCappedText(zeroed.szDeviceName, std::size(zeroed.szDeviceName) - 1, set.GetDeviceName());
  CopyCappedText(zeroed.szProfileName, std::size(zeroed.szProfileName) - 1, set.GetProfileName());
  return true;
}

// Zeroes `record`, then the reads above. Inline: every state event fills one.
inline bool FillStatusRecord(INetConnectStatus& set, _ST_NETCONNECT_STATUS& record, StopAtNoState stop) {
  ZeroRecord(&record, sizeof record);
  return ReadStatusRecord(set, record, stop);
}

// Reads state, type, device name, device type and MAC, in that order, into a record
// the caller has already zeroed.
void ReadDeviceRecord(INetConnectDeviceList& set, _ST_NETCONNECT_DEVICE& zeroed);

}  // namespace netconnect
