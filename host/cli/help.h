#pragma once
// The help a person reads on the terminal: --help, "help COMMAND" and "COMMAND --help",
// all printed from the command model.

#include <cstdio>

#include "host/cli/command_model.h"

namespace netconnect::host {

void PrintUsage(std::FILE* out);
void PrintCommandHelp(const Command& command, std::FILE* out);

// Splits help text into its lines.
std::vector<std::string> Lines(const std::string& text);

}  // namespace netconnect::host
