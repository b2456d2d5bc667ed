#include "host/commands.h"

namespace nchost {

const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = {
      {"identity", "identity", "show the plugin's class id, name, version and type",
       "Loads the plugin as a host does and prints what it answers about itself.\n"
       "Example: netconnect-host identity --json",
       RunIdentity},
      {"connect", "connect --type TYPE [--param TEXT]", "ask the back-end of TYPE to connect",
       "TYPE is dialup, wlan, ndis, dialup-alt or a number (3 and others route nowhere).\n"
       "Exit code 1 when the service answers false.\n"
       "Example: netconnect-host connect --type wlan",
       RunConnect},
      {"disconnect", "disconnect --type TYPE [--name PROFILE]", "ask the back-end of TYPE to disconnect",
       "The profile name is handed to the back-end; without --name it gets an empty text.\n"
       "Example: netconnect-host disconnect --type wlan --name \"Office WLAN\"",
       RunDisconnect},
      {"cancel", "cancel [--type TYPE]", "cancel the connection attempt of the last type used",
       "Cancel follows the type of the last connect or disconnect (dial-up before any);\n"
       "--type first sends a connect of that type.\n"
       "Example: netconnect-host cancel --type ndis",
       RunCancel},
      {"ready", "ready --type TYPE", "ask whether the back-end of TYPE is ready",
       "Only dial-up (type 0) is asked; every other type is ready at once.\n"
       "Example: netconnect-host ready --type dialup",
       RunReady},
      {"tour", "tour", "walk through every command on the default scenario",
       "Runs each command in turn and shows its command line, so it can be typed again.\n"
       "Example: netconnect-host tour",
       RunTour},
  };
  return commands;
}

const Command* FindCommand(const std::string& name) {
  for (const auto& command : AllCommands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace nchost
