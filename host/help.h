#pragma once
// The tool's help, from one source: the command table (AllCommands), the option
// table and the exit codes below. --help, "COMMAND --help" and the man page
// (the hidden --man) are all printed from it.

#include <cstdio>
#include <string>
#include <vector>

#include "host/command.h"

namespace netconnect::host {

struct OptionHelp {
  std::string name;  // "--scenario FILE"
  std::string text;  // one or more lines
};
const std::vector<OptionHelp>& GlobalOptions();

struct ExitCodeHelp {
  int code;
  std::string meaning;
};
const std::vector<ExitCodeHelp>& ExitCodes();

void PrintUsage(std::FILE* out);
void PrintCommandHelp(const Command& command, std::FILE* out);
// The manual page in roff (man(7)) for section 1.
void PrintManPage(std::FILE* out);

}  // namespace netconnect::host
