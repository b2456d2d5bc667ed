#pragma once
// The floor for filling a flat status record: zero it, copy the integers, and copy
// each text with one memcpy of at most 255 units. Baselines use it in place of the
// library's own filling.

#include <netconnect/netconnect.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace netconnect::bench {

// The floors zero and copy through the C library's memset and memcpy, as the library
// does: the compiler's inline expansions of a fixed or bounded size (`rep stos`, `rep
// movs`) are slower and unsteady here. The size is hidden from the compiler the way the
// library hides it, with no memory barrier that would cost the floor reloads.
inline std::size_t OpaqueFloorSize(std::size_t size) {
  asm("" : "+r"(size));
  return size;
}

inline void CopyText(unsigned short (&field)[256], const unsigned short* text, std::size_t length) {
  std::memcpy(field, text, OpaqueFloorSize(std::min<std::size_t>(length, 255) * sizeof(unsigned short)));
}

inline void ZeroFloor(void* record, std::size_t size) { std::memset(record, 0, OpaqueFloorSize(size)); }

inline void FillStatusFloor(_ST_NETCONNECT_STATUS& record, int state, int type, int signal,
                            const unsigned short* device, std::size_t deviceLength, const unsigned short* profile,
                            std::size_t profileLength) {
  ZeroFloor(&record, sizeof record);
  record.nConnectState = state;
  record.nConnectType = type;
  record.nSignalStrength = signal;
  CopyText(record.szDeviceName, device, deviceLength);
  CopyText(record.szProfileName, profile, profileLength);
}

}  // namespace netconnect::bench
