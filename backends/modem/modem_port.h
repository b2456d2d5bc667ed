#pragma once
// Where the AT modem is: $NETCONNECT_MODEM_PORT when set and not empty (for tests and
// one-off runs), else the setting "modem" / "port" of the common library's store
// (`netconnect-host settings set modem port /dev/ttyUSB2`). Empty: no modem configured.

#include <netconnect/contracts/common_library.h>
#include <netconnect/utf16_string.h>

#include <cstdlib>
#include <string>

namespace netconnect::backends {

inline std::string ConfiguredModemPort() {
  if (const char* env = std::getenv("NETCONNECT_MODEM_PORT"); env != nullptr && *env != '\0') return env;
  const netconnect::Utf16String section = netconnect::FromUtf8("modem");
  const netconnect::Utf16String name = netconnect::FromUtf8("port");
  // A value that grows between the sizing and the reading answers its new length: read again.
  int size = CGlobalFunction::GetSetting(section.c_str(), name.c_str(), nullptr, 0);
  for (int attempt = 0; attempt < 3 && size > 0 && size <= 4096; ++attempt) {
    netconnect::Utf16String value(static_cast<std::size_t>(size) + 1, 0);
    const int got = CGlobalFunction::GetSetting(section.c_str(), name.c_str(), value.data(), size + 1);
    if (got <= 0) return {};
    if (got <= size + 1) {
      value.resize(static_cast<std::size_t>(got));
      return netconnect::ToUtf8(value);
    }
    size = got;
  }
  return {};
}

}  // namespace netconnect::backends
