// Every command of netconnect-host: what it is called, what it takes, what it says
// about itself. A new command is one entry here and a cmd_NAME.cpp of its own.
#include "host/check/check_help.h"
#include "host/cli/connection_names.h"
#include "host/commands/commands.h"
#include "host/session/sibling_roles.h"

namespace netconnect::host {

namespace {

// Whether a command needs --type or falls back without it.
enum class TypeNeeded { Required, Optional };

// Makes the --type option for the commands that take one, so that its help and choices stay the
// same among them. The argument only sets required, which changes the usage line: connect shows
// "--type TYPE", cancel shows "[--type TYPE]". Reading a command line does not enforce it, so a
// command's run function has to cope with the option being absent. The choices are not checked
// while reading either, which is how a plain number gets through. Members not named here keep
// their defaults: no short name, not repeatable, not hidden. Designated initializers must follow
// the order in which OptionDecl declares its members.
OptionDecl TypeOption(TypeNeeded needed) {
  return {.name = "--type",
          .valueName = "TYPE",
          .help = "the connection type: dialup, wlan, ndis, dialup-alt or a number",
          .choices = ConnectTypeNames(),
          .required = needed == TypeNeeded::Required};
}

// Shared by status and devices, whose entries each hold a copy. The empty second member makes it a
// flag, so "--via-handles=1" is refused. This constant is initialized at program start and copied
// when AllCommands first runs, so AllCommands must not be called from the initializer of a global
// in another source file, where this one might not exist yet.
const OptionDecl kViaHandles = {"--via-handles", "", "read the set through the handle table, one flat record a time"};

}  // namespace

// Entries are filled by position: name, summary, help, options, positionals, run, then
// usageOverride and makeHelp where needed. That is why check passes an empty usageOverride:
// without it CheckHelp would land in the wrong member. Options work the same way after their help
// text: choices, shortName, required, repeatable. So the 0 and true closing --selector mean no
// short name and required, while the 0, false, true of --role mean no short name, optional and
// repeatable. Inserting a member in the middle of either struct would shift these values.
std::span<const Command> AllCommands() {
  // An array, not a vector: an initializer list would build every entry twice.
  static const Command commands[] = {
      {"identity",
       "show the plugin's class id, name, version and type",
       "Loads the plugin as a host does and prints what it answers about itself.\n"
       "Example: netconnect-host identity --json",
       {},
       {},
       RunIdentity},
      {"connect",
       "ask the back-end of TYPE to connect",
       "TYPE is dialup, wlan, ndis, dialup-alt or a number (3 and others route nowhere).\n"
       "--param TEXT is the parameter block handed to the back-end as it stands (default\n"
       "\"netconnect-host\"); the service does not read it, and the simulated back-ends ignore it.\n"
       "With --real, connect --type ndis --param NAME brings up the interface NAME (handed on as\n"
       "UTF-16 text, the block the network back-end reads).\n"
       "A dial's outcome arrives as events after connect answers; --wait SECONDS waits for it and\n"
       "prints it (outcome connected, failed or none, and the back-end's message).\n"
       "Exit code 1 when the service answers false, or with --wait when the outcome is not connected.\n"
       "Example: netconnect-host connect --type dialup --wait 60",
       {TypeOption(TypeNeeded::Required),
        {"--param", "TEXT", "the parameter block handed to the back-end"},
        {"--wait", "SECONDS", "wait up to SECONDS for the outcome the back-end reports"}},
       {},
       RunConnect},
      {"disconnect",
       "ask the back-end of TYPE to disconnect",
       "The profile name is handed to the back-end; without --name it gets an empty text.\n"
       "Example: netconnect-host disconnect --type wlan --name \"Office WLAN\"",
       {TypeOption(TypeNeeded::Required), {"--name", "PROFILE", "the profile to disconnect"}},
       {},
       RunDisconnect},
      {"cancel",
       "cancel the connection attempt of the last type used",
       "Cancel follows the type of the last connect or disconnect (dial-up before any);\n"
       "--type first sends a connect of that type.\n"
       "Example: netconnect-host cancel --type ndis",
       {TypeOption(TypeNeeded::Optional)},
       {},
       RunCancel},
      {"ready",
       "ask whether the back-end of TYPE is ready",
       "Only dial-up (type 0) is asked; every other type is ready at once.\n"
       "Example: netconnect-host ready --type dialup",
       {TypeOption(TypeNeeded::Required)},
       {},
       RunReady},
      {"status",
       "list the connection status of every back-end",
       "One table over the dial-up, WLAN and NDIS status lists, in that order. By default\n"
       "the merged set is walked with its own MoveFirst and MoveNext; --via-handles reads\n"
       "it through the handle table instead, one flat record per EnumNextHandle.\n"
       "Examples: netconnect-host status\n"
       "          netconnect-host status --via-handles --json",
       {kViaHandles},
       {},
       RunStatus},
      {"devices",
       "list the devices of every back-end",
       "One table over the dial-up, WLAN and NDIS device lists, in that order. By default\n"
       "the merged list is walked with its own MoveFirst and MoveNext; --via-handles reads\n"
       "it through the handle table instead, one flat record per EnumNextHandle.\n"
       "Examples: netconnect-host devices\n"
       "          netconnect-host devices --via-handles --json",
       {kViaHandles},
       {},
       RunDevices},
      {"imsi",
       "read the SIM's IMSI through the plugin",
       "Asks the library for the IMSI (CNetConnectLogic::GetIMSINumber): the whole of it, or\n"
       "its first N characters. An IMSI shorter than N gives an empty text, not a shorter one.\n"
       "Exit code 1 when the answer is empty (the reason is shown beside it), 4 when\n"
       "the SIM plugin's GetIMSI threw.\n"
       "Example: netconnect-host imsi\n"
       "Example: netconnect-host imsi --length 5",
       {{"--length", "N", "only the first N characters"}},
       {},
       RunImsi},
      {"roaming",
       "decide whether the device is roaming",
       "Asks the library (CNetConnectLogic::CheckRoamFromIMSI, given this host's container),\n"
       "which compares the IMSI's home code with the registered network's code, five\n"
       "characters each; 23203 and 23207 count as home for each other. Shows both codes and\n"
       "the reason for the answer. Exit code 0 when the answer comes from the two codes,\n"
       "1 when it is the 'not roaming' of a failure, 4 when a plugin call threw (the\n"
       "library lets such exceptions through).\n"
       "Example: netconnect-host roaming\n"
       "Example: netconnect-host --scenario scenarios/roaming.json roaming --json",
       {},
       {},
       RunRoaming},
      {"features",
       "list the enabled feature names, or test one",
       "Lists CNetConnectLogic::m_setFuncEnable; the global option --feature NAME (repeatable)\n"
       "enables NAME for the run. --check NAME prints IsFuncEnable's answer: exact and\n"
       "case-sensitive, and an empty name is never enabled. Exit code 1 when it is not.\n"
       "Example: netconnect-host --feature Roam features\n"
       "Example: netconnect-host --feature Roam features --check roam",
       {{"--check", "NAME", "print whether NAME is enabled"}},
       {},
       RunFeatures},
      {"settings",
       "read, write, list or remove settings of the common library",
       "A setting is named by two texts and holds one text; get prints the value alone, and\n"
       "nothing when none is stored. list shows every setting, or those under FIRST; unset\n"
       "removes one. get and unset exit 1 when nothing is stored there, and every verb 4 when\n"
       "the store cannot be read; a failed set exits 1; each says why on stderr.\n"
       "Settings live in settings.sqlite3 under the user data directory: $NETCONNECT_DATA_DIR\n"
       "when set, else $XDG_DATA_HOME/netconnect, else ~/.local/share/netconnect.\n"
       "Example: netconnect-host settings set common device WCDMA\n"
       "Example: netconnect-host settings get common device\n"
       "Example: netconnect-host settings list common\n"
       "Example: netconnect-host settings unset common device\n"
       "Example: NETCONNECT_DATA_DIR=/tmp/nc netconnect-host --json settings get common device",
       {},
       {{"VERB", {"get", "set", "list", "unset"}}, {"FIRST", {}, true}, {"SECOND", {}, true}, {"VALUE", {}, true}},
       RunSettings,
       "settings get FIRST SECOND | set FIRST SECOND VALUE | list [FIRST] | unset FIRST SECOND"},
      {"convert",
       "convert 8-bit text to UTF-16 units and back",
       "N chooses the 8-bit encoding: 65001 UTF-8, 1252 Western European, 936 GBK,\n"
       "932 Shift_JIS, 0 the encoding of your locale. TEXT is taken as bytes in that\n"
       "encoding (--hex: given as hexadecimal bytes). Invalid bytes become U+FFFD, and\n"
       "characters the encoding lacks come back as '?'. Exit code 1 when the text does\n"
       "not come back byte for byte. A TEXT that begins with a dash follows --.\n"
       "Example: netconnect-host convert --selector 65001 \"Gr\u00fc\u00dfe \U0001F600\"\n"
       "Example: netconnect-host convert --selector 936 --hex d6d0cec4",
       {{"--selector", "N", "the code page: 65001, 1252, 936, 932 or 0", {"65001", "1252", "936", "932", "0"}, 0, true},
        {"--hex", "", "TEXT is given as hexadecimal bytes"}},
       {{"TEXT"}},
       RunConvert},
      {"param",
       "read TEXT into a parameter value and show what a peer receives",
       "TYPE is numeric, hex, real, string, binary or range. Prints whether the value is\n"
       "empty, its length, its text form (ToString), GetNumValue, its binary form (the bytes\n"
       "at the start of its buffer) and the bytes GetData writes into a peer's 1024-byte\n"
       "buffer, with the smallest capacity GetData accepts. REAL's GetData sets the length\n"
       "to that of its 992-digit text, shown as length_after_get_data.\n"
       "Exit code 1 when the text is refused (FromString false, or RANGE's empty text).\n"
       "Examples: netconnect-host param real 1.5\n"
       "          netconnect-host param range \"(0-255)\"\n"
       "          netconnect-host param binary 0aFf --json",
       {},
       {{"TYPE", {"numeric", "hex", "real", "string", "binary", "range"}}, {"TEXT"}},
       RunParam},
      {"watch",
       "print connection events as the back-ends report them",
       "Registers a callback and a listener object with the service, starts the simulated\n"
       "back-ends' timeline and prints each event as it arrives: milliseconds since the start,\n"
       "the paths it came by, the event code, then state, type, signal, device and profile, or\n"
       "the message text. The paths:\n"
       "  callback  the service's own sink, registered with dial-up, WLAN and NDIS when the\n"
       "            plugin starts, turns a state event into one flat record (the first record\n"
       "            of the back-end's set; an empty or unreadable set sends nothing) and a\n"
       "            message into its text (a null text sends nothing), and calls every\n"
       "            registered callback with it;\n"
       "  listener  the listener object, which the service registers with dial-up, WLAN and\n"
       "            NDIS once each; the back-ends call it themselves with their own record\n"
       "            set (its first record is shown) or text, null included.\n"
       "So every event a back-end reports reaches the listener, and all but the empty ones the\n"
       "callback too: one line with via=callback,listener, or via=listener alone. --each-path\n"
       "prints each path's arrival as a line of its own instead. Each line counts once toward\n"
       "N. -f chooses the columns; an event without one (text on a state) leaves it empty.\n"
       "Stops after N lines, after SECONDS (default 10; 0: no limit), on Ctrl-C, or once the\n"
       "simulated back-ends have played their whole timeline. Every registration is undone and\n"
       "the timeline stopped before the plugin is stopped. Exit code 1 when N was asked for and\n"
       "not reached.\n"
       "Examples: netconnect-host watch\n"
       "          netconnect-host watch --count 4 --json\n"
       "          netconnect-host -f time_ms,via,text watch --each-path",
       {{"--count", "N", "stop after N lines"},
        {"--timeout", "SECONDS", "stop after SECONDS (default 10; 0: no limit)"},
        {"--each-path", "", "one line per path an event came by, not one per event"},
        {"--speed", "X", "play the simulated timeline X times as fast (default 1; 0: at once, in order)"}},
       {},
       RunWatch},
      {"record",
       "record what the back-ends report as a scenario file to replay",
       "Writes FILE as a scenario (docs/scenario-format.md) that the simulated back-ends replay:\n"
       "the status and device lists of every back-end and the names of their states, the SIM's\n"
       "IMSI and the registered network's code, then a timeline of every event the back-ends\n"
       "report, each once, under the back-end that reported it, with its offset in milliseconds\n"
       "from the start. Meanwhile it prints the events as watch does. With --real it records this\n"
       "machine; without, the simulated scenario (until its timeline has played).\n"
       "Stops after N events, after SECONDS (0: no limit) or on Ctrl-C, and writes FILE whole in\n"
       "every case: into a temporary file beside it, renamed once complete, readable by you alone\n"
       "(mode 0600). Nothing sent to a back-end is recorded, so no key, PIN or password.\n"
       "--anonymise masks MAC addresses (also in interface names such as enx...) and the IMSI:\n"
       "one real value gives one masked value throughout, and the IMSI keeps its country and\n"
       "network codes, so roaming answers the same on replay.\n"
       "Replay: netconnect-host --scenario FILE watch (--speed X to play it faster, 0 at once).\n"
       "Exit code 5 when FILE cannot be written (nothing is recorded then).\n"
       "Examples: netconnect-host --real record --timeout 60 flaps.json\n"
       "          netconnect-host --real record --timeout 0 --count 20 --anonymise roaming.json\n"
       "          netconnect-host --scenario flaps.json --json watch --speed 0",
       {{"--timeout", "SECONDS", "stop after SECONDS (0: no limit)", {}, 0, true},
        {"--count", "N", "stop after N events"},
        {"--anonymise", "", "mask MAC addresses and the IMSI"}},
       {{"FILE"}},
       RunRecord},
      {"check",
       "check sibling libraries against the contract",
       {},
       {{"--role", "ROLE", "check only this role (repeatable)", SiblingRoleList(), 0, false, true},
        {"--timeout", "SECONDS", "the time each check may take (default 5)"}},
       {},
       RunCheck,
       {},
       CheckHelp},
      {"serve",
       "show connections, devices and events live in a browser",
       "Serves one page and its HTTP API (docs/http-api.md) until Ctrl-C or SIGTERM, on\n"
       "127.0.0.1 and a free port unless --listen says otherwise. Open the URL it prints: it\n"
       "carries the access token once.\n"
       "Example: netconnect-host serve\n"
       "Example: netconnect-host --real serve --listen 127.0.0.1:8080",
       {{"--listen", "ADDRESS:PORT", "where to listen (default 127.0.0.1:0, a free port)"}},
       {},
       RunServe},
      {"tour",
       "walk through every command on the default scenario",
       "Runs each command in turn and shows its command line, so it can be typed again.\n"
       "Ctrl-C ends the whole tour (exit code 130).\n"
       "Example: netconnect-host tour",
       {},
       {},
       RunTour},
      {"help",
       "show the help of the tool, or of one command",
       "Without COMMAND the list of commands, options and exit codes; with it, that command's help.\n"
       "Example: netconnect-host help watch",
       {},
       {{"COMMAND", {}, true}},
       RunHelp},
  };
  // The span owns nothing and takes its length from the array, so a new entry needs no count
  // changed. The array is static, built once on the first call and kept until the program ends;
  // this keeps valid the Command pointer in a CommandLine and the option table its args point to.
  return commands;
}

// A makeHelp function wins over the stored help. Among the entries above only check sets one, and
// it leaves its help empty, so code that reads command.help directly would show nothing for check.
// The text is returned by value, made anew on each call for such a command.
std::string HelpText(const Command& command) { return command.makeHelp ? command.makeHelp() : command.help; }

// Finds a command by its exact name, case included: "Watch" does not find watch. The pointer leads
// into the static array, so callers may keep it and must not delete it.
const Command* FindCommand(const std::string& name) {
  // Must bind by reference: with a copy, the address returned below would belong to a loop
  // variable that is gone after the return. Should two entries share a name, the earlier one is
  // found.
  for (const auto& command : AllCommands()) {
    if (command.name == name) return &command;
  }
  // Null instead of an exception leaves the message to the caller. ReadCommandLine turns it into a
  // UsageError that can also suggest a similar name, so other callers have to test for null before
  // using the result.
  return nullptr;
}

}  // namespace netconnect::host
