#pragma once
// Where the AT modem is: $NETCONNECT_MODEM_PORT when set and not empty (for tests and
// one-off runs), else the setting "modem" / "port" of the common library's store
// (`netconnect-host settings set modem port /dev/ttyUSB2`). Empty: no modem configured.

#include <netconnect/utf16_string.h>
#include <netconnect/util/common_wrappers.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace netconnect::backends {

inline std::string ConfiguredModemPort() {
  if (const char* env = std::getenv("NETCONNECT_MODEM_PORT"); env != nullptr && *env != '\0') return env;
  const netconnect::Utf16String value = MyGetSetting(netconnect::FromUtf8("modem"), netconnect::FromUtf8("port"));
  // No device path is this long: such a value is no port.
  constexpr std::size_t kLongestPort = 4096;
  return value.size() <= kLongestPort ? netconnect::ToUtf8(value) : std::string();
}

}  // namespace netconnect::backends
