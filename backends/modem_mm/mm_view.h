#pragma once
// The first modem ModemManager knows, read from the bus thread's copy of its objects
// (the modems) and of the SIM and bearer objects it names (fetched apart, since the
// object manager lists only modems). Pure functions, so every rule is tested without a bus.
//
//   status  one record: profile = operator name (else its code, else the connected
//           bearer's APN), device = the modem's primary port, state below, type 0,
//           signal = SignalQuality's percentage as ModemManager gives it
//   device  one record: device = "<Manufacturer> <Model>", type text "wwan" or
//           "wwan/<access technology>", MAC field = the equipment id, state, type 0
//   state   connected while the modem is; searching while it enables, searches or
//           dials; home or roaming from the 3GPP registration; 0 otherwise (failed,
//           locked, disabled, not registered)

#include <cstdint>
#include <string>
#include <vector>

#include "backends/common/record_sets.h"
#include "backends/dbus/message_reader.h"

namespace netconnect::backends {

struct MmView {
  bool modem = false;
  std::string path, simPath, port;
  std::int64_t state = 0;
  std::uint64_t lock = 0, registration = 0, technologies = 0;
  std::string manufacturer, model, equipmentId;
  std::string imsi, operatorCode, operatorName, apn;
  int signal = 0;
  bool operator==(const MmView&) const = default;
};

MmView ViewOf(const dbus::Objects& modems, const dbus::Objects& extra);

int DialupStateOf(const MmView& view);
StatusRow StatusOf(const MmView& view);
DeviceRow DeviceOf(const MmView& view);
// The first access technology's name ("lte", "umts", ...); empty when none is known.
std::string TechnologyName(std::uint64_t technologies);

// An operator code is 5 or 6 digits (MCC + MNC).
bool IsOperatorCode(const std::string& code);
// Why the SIM role cannot answer (an MmError), 0 when it can.
int SimError(const MmView& view);
// Why the network-information role cannot answer, 0 when it can.
int NetworkError(const MmView& view);

// What the dial-up sinks are told when the view changes, oldest first.
struct MmEvent {
  enum class Kind { State, Message } kind;
  StatusRow row;
  std::string text;
};
std::vector<MmEvent> EventsBetween(const MmView& before, const MmView& after);

}  // namespace netconnect::backends
