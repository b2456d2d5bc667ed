#pragma once
// The manual page (man(7) roff, section 1), printed from the command model by the
// hidden --man; the build writes it to share/man/man1/netconnect-host.1.

#include <cstdio>
#include <string>

namespace netconnect::host {

void PrintManPage(std::FILE* out);

// Text as roff source in ASCII: see the definition for what is escaped.
std::string Roff(const std::string& text);

}  // namespace netconnect::host
