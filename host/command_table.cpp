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
      {"status", "status [--via-handles]", "list the connection status of every back-end",
       "One table over the dial-up, WLAN and NDIS status lists, in that order. By default\n"
       "the merged set is walked with its own MoveFirst and MoveNext; --via-handles reads\n"
       "it through the handle table instead, one flat record per EnumNextHandle.\n"
       "Examples: netconnect-host status\n"
       "          netconnect-host status --via-handles --json",
       RunStatus},
      {"devices", "devices [--via-handles]", "list the devices of every back-end",
       "One table over the dial-up, WLAN and NDIS device lists, in that order. By default\n"
       "the merged list is walked with its own MoveFirst and MoveNext; --via-handles reads\n"
       "it through the handle table instead, one flat record per EnumNextHandle.\n"
       "Examples: netconnect-host devices\n"
       "          netconnect-host devices --via-handles --json",
       RunDevices},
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
