#pragma once
// The three modem roles over one ModemManager modem, as a test drives them, and what they
// answer read back into plain values.

#include <netconnect/utf16_string.h>

#include <chrono>
#include <string>
#include <thread>

#include "backends/modem_mm/mm_roles.h"
#include "tests/backends/recording_sink.h"

namespace netconnect::test {

using backends::DeviceRow;
using backends::MmDialup;
using backends::MmModem;
using backends::MmNetworkInfo;
using backends::MmSim;
using backends::StatusRow;

// As the modules hold them: the modem (and its thread) goes before the roles it calls back.
struct Roles {
  MmSim sim{modem};
  MmNetworkInfo network{modem};
  MmDialup dialup{modem};
  MmModem modem;
};

inline std::string Imsi(MmSim& sim) {
  char buffer[24] = {};
  return sim.GetIMSI(buffer) ? buffer : "";
}

inline std::string Code(MmNetworkInfo& network) {
  NETWORK_INFO_RECORD record{};
  return network.GetRegisteredNetwork(nullptr, &record, nullptr) ? record.szNetworkCode : "";
}

inline StatusRow StatusOfSet(INetConnectBase& backend) {
  StatusRow row;
  if (INetConnectStatus* set = backend.GetConnectStatus()) {
    if (set->MoveFirst()) {
      row = {ToUtf8(set->GetProfileName()), ToUtf8(set->GetDeviceName()), set->GetConnectState(), set->GetConnectType(),
             set->GetSignalStrength()};
    }
    set->Release();
  }
  return row;
}

inline DeviceRow DeviceOfSet(INetConnectBase& backend) {
  DeviceRow row;
  if (INetConnectDeviceList* set = backend.GetDeviceList()) {
    if (set->MoveFirst())
      row = {ToUtf8(set->GetDeviceName()), ToUtf8(set->GetDeviceType()), ToUtf8(set->GetMac()), set->GetConnectState(),
             set->GetConnectType()};
    set->Release();
  }
  return row;
}

// The first line told starting with `prefix`, waited for (bounded); empty when none came.
inline std::string FirstLineStarting(const RecordingSink& sink, const std::string& prefix,
                                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const auto& line : sink.Lines()) {
      if (line.rfind(prefix, 0) == 0) return line;
    }
    if (std::chrono::steady_clock::now() > deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

inline std::string Told(const RecordingSink& sink) {
  std::string told;
  for (const auto& line : sink.Lines()) told += line + "\n";
  return told;
}

}  // namespace netconnect::test
