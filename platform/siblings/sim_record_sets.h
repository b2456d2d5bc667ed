#pragma once
// Record sets a simulated back-end hands out. Each owns UTF-16 copies of its texts,
// journals every call as "<set>.<op>", and frees itself in Release (also when its
// Release is set to throw: it frees itself first, so tests of that stay leak-free).
// Per-operation faults: Fail answers false, null or 0; Garbage answers false from the
// moves, a text longer than any flat-record field, or an out-of-range number.

#include <netconnect/netconnect_interfaces.h>
#include <netconnect/utf16_string.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform_export.h"
#include "platform/siblings/scenario.h"
#include "platform/siblings/sim_cursor.h"

namespace netconnect::sim {

// Record sets of both kinds made and not yet ended through Release, in the whole
// process: a test that ends at 0 has released every set a back-end handed out.
NC_PLATFORM_API std::size_t LiveRecordSets();

class NC_PLATFORM_API SimStatusSet final : public INetConnectStatus {
 public:
  SimStatusSet(std::string owner, const StatusSpan& records, FaultMap faults);

  void Release() override;
  int GetLastError() override { return 0; }
  bool MoveFirst() override;
  bool MoveNext() override;
  const unsigned short* GetProfileName() override;
  const unsigned short* GetDeviceName() override;
  int GetConnectState() override;
  int GetConnectType() override;
  int GetSignalStrength() override;

 private:
  struct Row {
    netconnect::Utf16String profile, device;
    bool nullProfile, nullDevice;
    int state, type, signal;
  };
  ~SimStatusSet() = default;

  SimCursor<Row> m_cursor;
};

class NC_PLATFORM_API SimDeviceSet final : public INetConnectDeviceList {
 public:
  SimDeviceSet(std::string owner, const DeviceSpan& records, FaultMap faults);

  void Release() override;
  int GetLastError() override { return 0; }
  bool MoveFirst() override;
  bool MoveNext() override;
  const unsigned short* GetDeviceName() override;
  const unsigned short* GetDeviceType() override;
  int GetConnectState() override;
  int GetConnectType() override;
  const unsigned short* GetMac() override;

 private:
  struct Row {
    netconnect::Utf16String device, deviceType, mac;
    bool nullMac;
    int state, type;
  };
  ~SimDeviceSet() = default;

  SimCursor<Row> m_cursor;
};

}  // namespace netconnect::sim
