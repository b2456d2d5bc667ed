// help [COMMAND]: the help is a command like the others, so "help help" works too.
#include "host/cli/help.h"

#include "host/commands/commands.h"

namespace netconnect::host {

int RunHelp(Context& ctx) {
  const auto& words = ctx.Args().Positionals();
  if (words.empty()) {
    PrintUsage(ctx.Out().Stream());
    return kExitOk;
  }
  const Command* command = FindCommand(words[0]);
  if (command == nullptr) throw UsageError("unknown command '" + words[0] + "'");
  PrintCommandHelp(*command, ctx.Out().Stream());
  return kExitOk;
}

}  // namespace netconnect::host
