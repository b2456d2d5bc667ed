#pragma once
// Bash completion for netconnect-host, printed from the command model by the hidden
// --bash-completion; the build writes it and the install puts it in the standard
// completion folder, share/bash-completion/completions/netconnect-host.

#include <cstdio>

namespace netconnect::host {

void PrintBashCompletion(std::FILE* out);

}  // namespace netconnect::host
