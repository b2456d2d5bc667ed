#pragma once
// The command line as data: every command and option the tool has, declared once.
// Parsing, --help, "help COMMAND", the man page and the shell completion are all
// made from these tables, so none of them can disagree with another.
//
// Registering a command: one entry in command_table.cpp and a cmd_NAME.cpp of its own.

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace netconnect::host {

class Context;

struct OptionDecl {
  std::string name;       // "--type"
  std::string valueName;  // "TYPE"; empty for a flag
  std::string help;       // one or more lines
  // Values offered by shell completion; other values may still be accepted.
  std::vector<std::string> choices = {};
  char shortName = 0;       // 't' for -t; 0 when there is none
  bool required = false;    // shown without brackets in the usage line
  bool repeatable = false;  // may be given more than once (otherwise the last one counts)
  bool hidden = false;      // left out of help and completion
};

struct PositionalDecl {
  std::string name;  // "TEXT"
  std::vector<std::string> choices = {};
  bool optional = false;
};

struct Command {
  std::string name;
  std::string summary;  // one line for the command list
  std::string help;     // details and examples for "help COMMAND"
  std::vector<OptionDecl> options;
  std::vector<PositionalDecl> positionals;
  std::function<int(Context&)> run;
  // Only where the words do not follow the positionals above (settings get|set).
  std::string usageOverride = {};
  // Makes `help` when it is read from another table (check's), so a start does not build it.
  std::string (*makeHelp)() = nullptr;
};

// "help COMMAND"'s text of `command`.
std::string HelpText(const Command& command);

// The commands in the order help lists them.
std::span<const Command> AllCommands();
const Command* FindCommand(const std::string& name);
// The options of the whole run, taken anywhere before "--".
const std::vector<OptionDecl>& GlobalOptions();

// "connect --type TYPE [--param TEXT]"
std::string Usage(const Command& command);
// "--type TYPE", "-f, --fields LIST"
std::string OptionTitle(const OptionDecl& option);

}  // namespace netconnect::host

namespace netconnect::host {

struct EnvironmentHelp {
  std::string name;
  std::string meaning;
};
// Every variable the tool and the libraries it loads read.
const std::vector<EnvironmentHelp>& EnvironmentVariables();

}  // namespace netconnect::host
