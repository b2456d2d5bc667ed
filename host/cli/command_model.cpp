/*
 * Builds two one-line texts from the declarations: an option's title and a command's usage, the
 * latter with options before positionals, each in declared order.
 */
#include "host/cli/command_model.h"

namespace netconnect::host {

std::string OptionTitle(const OptionDecl& option) {
  std::string title;
  if (option.shortName != 0) title = std::string{'-', option.shortName} + ", ";
  title += option.name;
  if (!option.valueName.empty()) title += " " + option.valueName;
  return title;
}

std::string Usage(const Command& command) {
  // Returned untouched, so an override has to begin with the command's name itself.
  if (!command.usageOverride.empty()) return command.usageOverride;
  std::string usage = command.name;
  for (const auto& option : command.options) {
    std::string part = option.name + (option.valueName.empty() ? "" : " " + option.valueName);
    // Brackets mark what may be left out: connect becomes "connect --type TYPE [--param TEXT]
    // [--wait SECONDS]".
    usage += " " + (option.required ? part : "[" + part + "]");
  }
  for (const auto& word : command.positionals) usage += " " + (word.optional ? "[" + word.name + "]" : word.name);
  return usage;
}

}  // namespace netconnect::host
