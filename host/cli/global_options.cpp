// The options of the whole run. A new one is one entry here; the run reads it in run.cpp.
#include "host/cli/command_model.h"
#include "host/session/sibling_roles.h"

namespace netconnect::host {

namespace {

// What --backend completes to: each role, with the "=" its library path follows.
std::vector<std::string> RoleAssignments() {
  // The suffix goes onto this function's own vector, which turns "wlan" into "wlan=". The
  // completion script pairs these words with nospace, so the path can be typed straight after the
  // "=".
  std::vector<std::string> words = SiblingRoleList();
  for (auto& word : words) word += "=";
  return words;
}

}  // namespace

// Entries are filled by position: name, value name, help, choices, short letter, then flags, so a
// late flag needs the values before it spelled out. An empty value name marks an option without a
// value; the completion script then does not skip the word after it. Help prints the entries in
// this order. Completion finds --fields and --backend by their literal names, so renaming either
// here alone loses its special completion.
const std::vector<OptionDecl>& GlobalOptions() {
  // Built once, on the first call; callers share the reference for the rest of the run. The last
  // flag, set for --man and --bash-completion, keeps an option out of the help tables and the
  // words offered after "-".
  static const std::vector<OptionDecl> options = {
      {"--json", "", "one JSON object per result, one per line (see docs/json-output.md); errors too, on stderr"},
      {"--terse",
       "",
       "values only, separated by ':' (a ':' or '\\' in a value is escaped with '\\'), one line\n"
       "per record or row; no headers, no remarks",
       {},
       't'},
      {"--fields",
       "LIST",
       "only these fields, comma-separated, in this order (e.g. -f profile,state); repeated,\n"
       "the lists add up. -f all: every field; -f help: the command's fields",
       {},
       'f',
       false,
       true},
      {"--scenario", "FILE",
       "run the simulated siblings on this scenario (JSON, see docs/scenario-format.md)\n"
       "instead of the built-in scenarios/default.json"},
      {"--backend", "ROLE=PATH",
       "load your own sibling plugin library for ROLE (dialup, wlan, ndis, devicemgr,\n"
       "sim or netinfo) in place of the simulated one; once per role. It must export\n"
       "CreatePlugin and ReleasePlugin and answer the role's class id. A PATH without a\n"
       "slash names a file in the current folder (as --plugin does)",
       RoleAssignments(), 0, false, true},
      {"--real", "",
       "load only real back-ends: for each role the module of the sibling folder that says it\n"
       "reports this machine's facts and can work here (network interfaces always, the AT\n"
       "modem when a modem port is set: settings modem port, or NETCONNECT_MODEM_PORT).\n"
       "A role nothing real serves is absent. A role given with --backend keeps that library"},
      {"--with-simulated", "",
       "with --real, the simulated sibling for each role nothing real serves; every row and\n"
       "event then names its source"},
      {"--feature",
       "NAME",
       "enable feature NAME in the plugin's feature set (CNetConnectLogic::m_setFuncEnable)\n"
       "for this run; repeatable",
       {},
       0,
       false,
       true},
      {"--trace", "",
       "print every call between the plugin and the siblings (operation, arguments, result)\n"
       "to standard error, one \"trace: \" line per call, for simulated and --backend siblings"},
      {"--plugin", "PATH",
       "the NetConnectPlugin library (default: ../lib/libNetConnectPlugin.so.1 next to this\n"
       "program). A PATH without a slash names a file in the current folder"},
      {"--help", "", "this text; with a command, that command's help", {}, 'h'},
      {"--version", "", "the host's version and the loaded plugin's name, version and library"},
      {"--man", "", "the manual page in roff", {}, 0, false, false, true},
      {"--bash-completion", "", "the bash completion script", {}, 0, false, false, true},
  };
  return options;
}

// This is text for the help only; nothing here reads the environment, so a changed default must be
// changed in this wording as well. The order matters to the reader: HOME's "without either" refers
// to NETCONNECT_DATA_DIR and XDG_DATA_HOME above it.
const std::vector<EnvironmentHelp>& EnvironmentVariables() {
  // The longest name, NETCONNECT_MODEM_DIAL_TIMEOUT_MS with 32 characters, sets the title column
  // of this table in the help, as it is below the cap of 44.
  static const std::vector<EnvironmentHelp> variables = {
      {"NETCONNECT_PLUGIN", "the plugin library, when --plugin is not given"},
      {"NETCONNECT_LIB_DIR",
       "the folder of the plugin, with the sibling modules in its netconnect/ subfolder\n"
       "(default: ../lib next to the program)"},
      {"NETCONNECT_MODEM_PORT", "with --real, the AT modem's serial port, before the setting modem port"},
      {"NETCONNECT_MODEM_TIMEOUT_MS", "with --real, the modem's answer timeout per command (default 3000)"},
      {"NETCONNECT_MODEM_DIAL_TIMEOUT_MS", "with --real, how long the modem may take to answer a dial (default 60000)"},
      {"NETCONNECT_DATA_DIR", "the user data directory holding the settings"},
      {"XDG_DATA_HOME", "without NETCONNECT_DATA_DIR, the settings are in $XDG_DATA_HOME/netconnect"},
      {"HOME", "without either, the settings are in ~/.local/share/netconnect"},
      {"TMPDIR", "where the tour makes its temporary data directory (default /tmp)"},
      {"LC_ALL, LC_CTYPE, LANG", "the encoding of convert --selector 0"},
  };
  return variables;
}

}  // namespace netconnect::host
