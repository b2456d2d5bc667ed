/*
 * Holds the table that maps a command's name to its help texts and to the function that carries it
 * out. AllCommands builds the table once and hands out a reference to it; FindCommand scans that
 * same table and returns a pointer into it, or null for an unknown name. A caller goes from a name
 * to a Command and then calls its run with a Context. The functions are only stored here, so
 * building the table runs no command. The only shared state is the table itself, which is constant
 * once built.
 */
#include "host/commands.h"

namespace netconnect::host {

// The table is a local static, so it is built on the first call, whichever code makes it, and does
// not depend on the order in which globals of other source files are initialised. The language
// lets one thread build it while others wait. Later calls return the same object, so references
// and pointers into it stay good until statics are destroyed at program exit; code that runs in
// the destructor of another static should not count on it.
const std::vector<Command>& AllCommands() {
  // Each entry fills Command by position: name, usage, summary, help, run. The first four are all
  // strings, so two swapped texts still compile and only show up in what is printed. The name must
  // match the typed word exactly and be unique, because the lookup stops at the first match. Help
  // is one string joined from adjacent literals, so every line but the last needs its own \n;
  // without it two lines run together. Defaults and exit codes quoted in help are plain text: the
  // 10 seconds of watch, for example, repeat kDefaultTimeoutSeconds and must be changed along with
  // it.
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
      {"imsi", "imsi [--length N]", "read the SIM's IMSI through the plugin",
       "Asks the library for the IMSI (CNetConnectLogic::GetIMSINumber): the whole of it, or\n"
       "its first N characters. An IMSI shorter than N gives an empty text, not a shorter one.\n"
       "Exit code 1 when the answer is empty (the reason is shown beside it), 4 when\n"
       "the SIM plugin's GetIMSI threw.\n"
       "Example: netconnect-host imsi\n"
       "Example: netconnect-host imsi --length 5",
       RunImsi},
      {"roaming", "roaming", "decide whether the device is roaming",
       "Asks the library (CNetConnectLogic::CheckRoamFromIMSI, given this host's container),\n"
       "which compares the IMSI's home code with the registered network's code, five\n"
       "characters each; 23203 and 23207 count as home for each other. Shows both codes and\n"
       "the reason for the answer. Exit code 0 when the answer comes from the two codes,\n"
       "1 when it is the 'not roaming' of a failure, 4 when a plugin call threw (the\n"
       "library lets such exceptions through).\n"
       "Example: netconnect-host roaming\n"
       "Example: netconnect-host --scenario scenarios/roaming.json roaming --json",
       RunRoaming},
      {"features", "features [--check NAME]", "list the enabled feature names, or test one",
       "Lists CNetConnectLogic::m_setFuncEnable; the global option --feature NAME (repeatable)\n"
       "enables NAME for the run. --check NAME prints IsFuncEnable's answer: exact and\n"
       "case-sensitive, and an empty name is never enabled. Exit code 1 when it is not.\n"
       "Example: netconnect-host --feature Roam features\n"
       "Example: netconnect-host --feature Roam features --check roam",
       RunFeatures},
      {"settings", "settings get FIRST SECOND | set FIRST SECOND VALUE",
       "read or write a setting of the common library",
       "A setting is named by two texts and holds one text; get prints the value alone\n"
       "(empty when it is missing), set exits 1 when the store refuses the value.\n"
       "Settings live in settings.sqlite3 under the user data directory: $NETCONNECT_DATA_DIR\n"
       "when set, else $XDG_DATA_HOME/netconnect, else ~/.local/share/netconnect.\n"
       "Example: netconnect-host settings set common device WCDMA\n"
       "Example: netconnect-host settings get common device\n"
       "Example: NETCONNECT_DATA_DIR=/tmp/nc netconnect-host --json settings get common device",
       RunSettings},
      {"convert", "convert --selector N [--hex] TEXT", "convert 8-bit text to UTF-16 units and back",
       "N chooses the 8-bit encoding: 65001 UTF-8, 1252 Western European, 936 GBK,\n"
       "932 Shift_JIS, 0 the encoding of your locale. TEXT is taken as bytes in that\n"
       "encoding (--hex: given as hexadecimal bytes). Invalid bytes become U+FFFD, and\n"
       "characters the encoding lacks come back as '?'. Exit code 1 when the text does\n"
       "not come back byte for byte.\n"
       "Example: netconnect-host convert --selector 65001 \"Gr\u00fc\u00dfe \U0001F600\"\n"
       "Example: netconnect-host convert --selector 936 --hex d6d0cec4",
       RunConvert},
      {"param", "param TYPE TEXT", "read TEXT into a parameter value and show what a peer receives",
       "TYPE is numeric, hex, real, string, binary or range. Prints whether the value is\n"
       "empty, its length, its text form (ToString), GetNumValue, its binary form (the bytes\n"
       "at the start of its buffer) and the bytes GetData writes into a peer's 1024-byte\n"
       "buffer, with the smallest capacity GetData accepts. REAL's GetData sets the length\n"
       "to that of its 992-digit text, shown as length_after_get_data.\n"
       "Exit code 1 when the text is refused (FromString false, or RANGE's empty text).\n"
       "Examples: netconnect-host param real 1.5\n"
       "          netconnect-host param range \"(0-255)\"\n"
       "          netconnect-host param binary 0aFf --json",
       RunParam},
      {"watch", "watch [--count N] [--timeout SECONDS]", "print connection events as the back-ends report them",
       "Registers a callback and a listener object with the service, starts the simulated\n"
       "back-ends' timeline and prints each event as it arrives: milliseconds since the start,\n"
       "the path it came by (callback: the service's fan-out; listener: called by the back-end\n"
       "itself), the event code, then state, type, signal, device and profile, or the message\n"
       "text. Every event arrives by both paths; each arrival is one line and counts once\n"
       "toward N. Stops after N arrivals, after SECONDS (default 10; 0: no limit), on Ctrl-C,\n"
       "or once the simulated back-ends have played their whole timeline. Every registration\n"
       "is undone and the timeline stopped before the plugin is stopped. Exit code 1 when N\n"
       "was asked for and not reached.\n"
       "Examples: netconnect-host watch\n"
       "          netconnect-host watch --count 8 --json",
       RunWatch},
      {"tour", "tour", "walk through every command on the default scenario",
       "Runs each command in turn and shows its command line, so it can be typed again.\n"
       "Example: netconnect-host tour",
       RunTour},
  };
  // Returned by reference, so callers share one table and no strings are copied. The entries keep
  // the order written above, which is the order a caller sees when it walks the list.
  return commands;
}

// Compares whole names, with case: "watch" is found after thirteen other entries have been passed
// over, while "Watch", "wat" and an empty text match nothing. The result points into the static
// table, so the caller must not delete it and may keep it after the call.
const Command* FindCommand(const std::string& name) {
  // The loop variable has to be a reference. With a copy, the address returned below would belong
  // to a local that is gone once the function returns.
  for (const auto& command : AllCommands()) {
    // The first match wins, so a second entry with the same name could never be reached through
    // this lookup.
    if (command.name == name) return &command;
  }
  // An unknown name is an ordinary result here and not an exception, so callers must test for null
  // before they use the pointer.
  return nullptr;
}

}  // namespace netconnect::host
