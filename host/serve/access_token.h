#pragma once
// The secret every request to the page and its API must carry.

#include <string>
#include <string_view>

namespace netconnect::host::serve {

// 32 bytes from the kernel's random source, as 64 lower-case hex digits. Throws
// std::runtime_error when the kernel gives none.
std::string NewAccessToken();

// Compares in time that depends on the lengths only, so a guess learns nothing from timing.
bool SameToken(std::string_view given, std::string_view token);

}  // namespace netconnect::host::serve
