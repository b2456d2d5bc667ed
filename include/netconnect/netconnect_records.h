#pragma once
// The two flat records that cross the library boundary by pointer. Layouts are
// fixed: no gaps, native byte order, texts NUL-terminated UTF-16.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct _ST_NETCONNECT_STATUS {
  unsigned short szProfileName[256];  // at most 255 units copied
  unsigned short szDeviceName[256];   // at most 255 units copied
  std::int32_t nConnectState;
  std::int32_t nConnectType;
  std::int32_t nSignalStrength;
};

struct _ST_NETCONNECT_DEVICE {
  std::int32_t nConnectState;
  std::int32_t nConnectType;
  unsigned short szDeviceName[256];  // at most 255 units copied
  unsigned short szMac[64];          // at most 63 units copied
  unsigned short szDeviceType[16];   // at most 15 units copied
};

static_assert(sizeof(_ST_NETCONNECT_STATUS) == 1036, "status record layout is fixed");
static_assert(sizeof(_ST_NETCONNECT_DEVICE) == 680, "device record layout is fixed");
static_assert(offsetof(_ST_NETCONNECT_STATUS, nSignalStrength) == 1032);
static_assert(offsetof(_ST_NETCONNECT_DEVICE, szDeviceType) == 648);

// Records cross the boundary as bytes: copied with memcpy, laid out as declared.
static_assert(std::is_standard_layout_v<_ST_NETCONNECT_STATUS> && std::is_trivially_copyable_v<_ST_NETCONNECT_STATUS>);
static_assert(std::is_standard_layout_v<_ST_NETCONNECT_DEVICE> && std::is_trivially_copyable_v<_ST_NETCONNECT_DEVICE>);
