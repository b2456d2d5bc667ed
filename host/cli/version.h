#pragma once
// The host's own version and its release date, which the man page carries, set by the build.
namespace netconnect::host {
#ifndef NETCONNECT_HOST_VERSION
#define NETCONNECT_HOST_VERSION "0.0.0"
#endif
#ifndef NETCONNECT_MAN_DATE
#define NETCONNECT_MAN_DATE ""
#endif
inline constexpr const char* kHostVersion = NETCONNECT_HOST_VERSION;
inline constexpr const char* kManPageDate = NETCONNECT_MAN_DATE;
}  // namespace netconnect::host
