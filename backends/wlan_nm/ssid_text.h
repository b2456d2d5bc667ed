#pragma once
// An SSID (up to 32 arbitrary bytes) as text: unchanged when it is UTF-8 without control
// characters; otherwise every byte outside printable ASCII, and the backslash, as \xNN,
// so a name with NUL or invalid bytes still shows, and still names one network.

#include <cstdint>
#include <string>
#include <vector>

namespace netconnect::backends {

std::string SsidText(const std::vector<std::uint8_t>& ssid);

}  // namespace netconnect::backends
