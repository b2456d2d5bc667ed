#pragma once
// The floor for filling a flat status record: zero it, copy the integers, and copy
// each text with one memcpy of at most 255 units. Baselines use it in place of the
// library's own filling.

#include <benchmark/benchmark.h>
#include <netconnect/netconnect.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace netconnect::bench {

inline void CopyText(unsigned short (&field)[256], const unsigned short* text, std::size_t length) {
  std::memcpy(field, text, std::min<std::size_t>(length, 255) * sizeof(unsigned short));
}

// Zeroes a record through the C library's memset, as the library does: the compiler's
// inline expansion of a fixed-size memset (`rep stos`) is slower and unsteady here.
inline void ZeroFloor(void* record, std::size_t size) {
  benchmark::DoNotOptimize(size);
  std::memset(record, 0, size);
}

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
