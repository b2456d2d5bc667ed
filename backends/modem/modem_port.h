#pragma once
// Where the AT modem is: $NETCONNECT_MODEM_PORT when set and not empty (for tests and
// one-off runs), else the setting "modem" / "port" of the common library's store
// (`netconnect-host settings set modem port /dev/ttyUSB2`). Empty: no modem configured.

#include <netconnect/utf16_string.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "backends/common/common_setting.h"

namespace netconnect::backends {

inline std::string ConfiguredModemPort() {
  if (const char* env = std::getenv("NETCONNECT_MODEM_PORT"); env != nullptr && *env != '\0') return env;
  // No device path is this long: such a value is no port.
  constexpr std::size_t kLongestPort = 4096;
  return netconnect::ToUtf8(CommonSetting("modem", "port", kLongestPort));
}

}  // namespace netconnect::backends
