#pragma once
// The names of the state numbers the real back-ends report, for hosts that show them;
// the numbers are defined in backends/ndis/link_state.h and backends/modem/dialup_backend.h.

#include <string_view>

namespace netconnect::backends {

// The name of `state` as reported by the back-end library at `library` (its file name
// decides: libreal_ndis.so, libreal_modem_dialup.so); null for any other library or number.
inline const char* RealBackendStateName(std::string_view library, int state) {
  const auto endsWith = [&](std::string_view file) {
    return library.size() >= file.size() && library.substr(library.size() - file.size()) == file;
  };
  if (endsWith("/libreal_ndis.so")) {
    static constexpr const char* kNames[] = {"down", "waiting", "up"};
    return state >= 0 && state <= 2 ? kNames[state] : nullptr;
  }
  if (endsWith("/libreal_modem_dialup.so")) {
    static constexpr const char* kNames[] = {"not registered", "searching", "home", "roaming", "connected"};
    return state >= 0 && state <= 4 ? kNames[state] : nullptr;
  }
  return nullptr;
}

}  // namespace netconnect::backends
