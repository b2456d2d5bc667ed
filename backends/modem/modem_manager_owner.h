#pragma once
// Whether ModemManager runs on the system bus and holds a given modem port: a second
// program talking AT on a port ModemManager holds steals its answers, so the AT modem
// refuses such a port.

#include <string>

namespace netconnect::backends {

// True when one of ModemManager's modems lists `port` (a device path, or a name as
// ModemManager lists it: "ttyUSB2" matches "/dev/ttyUSB2" and a link to it). False when
// ModemManager does not answer within two seconds.
bool ModemManagerHoldsPort(const std::string& port);

// Whether ModemManager's port name `listed` names the device `port`.
bool SamePort(const std::string& listed, const std::string& port);

}  // namespace netconnect::backends
