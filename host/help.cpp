#include "host/help.h"

#include <cstring>

#include "host/exit_codes.h"

namespace netconnect::host {

const std::vector<OptionHelp>& GlobalOptions() {
  static const std::vector<OptionHelp> options = {
      {"--json", "one JSON object per result, one per line (see docs/json-output.md)"},
      {"--scenario FILE",
       "run the simulated siblings on this scenario (JSON, see docs/scenario-format.md)\n"
       "instead of the built-in scenarios/default.json"},
      {"--backend ROLE=PATH",
       "load your own sibling plugin library for ROLE (dialup, wlan, ndis, devicemgr,\n"
       "sim or netinfo) in place of the simulated one; once per role. It must export\n"
       "CreatePlugin and ReleasePlugin and answer the role's class id. A bare file name\n"
       "means ./NAME"},
      {"--feature NAME",
       "enable feature NAME in the plugin's feature set (CNetConnectLogic::m_setFuncEnable)\n"
       "for this run; repeatable"},
      {"--trace",
       "print every call between the plugin and the siblings (operation, arguments, result)\n"
       "to standard error, one \"trace: \" line per call, for simulated and --backend siblings"},
      {"--plugin PATH", "the NetConnectPlugin library (default: ../lib/libNetConnectPlugin.so\nnext to this program)"},
      {"--help, -h", "this text; with a command, that command's help"},
  };
  return options;
}

const std::vector<ExitCodeHelp>& ExitCodes() {
  static const std::vector<ExitCodeHelp> codes = {
      {kExitOk, "success: the command ran and the operation succeeded"},
      {kExitFalse, "the operation answered false (or found nothing)"},
      {kExitUsage, "bad usage: unknown command or option, a value of the wrong type, a bad scenario file"},
      {kExitLoadFailure,
       "load failure: a library is missing, is not a shared library, lacks CreatePlugin or\n"
       "ReleasePlugin, answers null or the wrong class id"},
      {kExitError, "an exception came out of the plugin or a sibling, or the tool failed"},
  };
  return codes;
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void PrintIndented(std::FILE* out, const std::string& head, const std::string& text, int width) {
  bool first = true;
  for (const auto& line : Lines(text)) {
    std::fprintf(out, "  %-*s %s\n", width, first ? head.c_str() : "", line.c_str());
    first = false;
  }
}

// Escapes text for roff: backslashes, and a leading dot or quote that would start a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Text wrapped for the terminal flows as one paragraph.
void RoffFlow(std::FILE* out, const std::string& text) {
  for (const auto& line : Lines(text)) std::fprintf(out, "%s\n", Roff(line).c_str());
}

// An example line of a command's help: "Example: netconnect-host ...", "Examples: ..."
// or a continuation line holding only a command; `label` gets what stands before it.
bool IsExample(const std::string& line, std::string& label, std::string& commandLine) {
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  label.clear();
  for (const char* prefix : {"Examples:", "Example:"}) {
    if (line.compare(start, std::strlen(prefix), prefix) == 0) {
      label = prefix;
      start = line.find_first_not_of(' ', start + std::strlen(prefix));
      break;
    }
  }
  if (start == std::string::npos || line.compare(start, 15, "netconnect-host") != 0) return false;
  commandLine = line.substr(start);
  return true;
}

// Command help flows as prose; each example stands on a line of its own.
void RoffHelp(std::FILE* out, const std::string& text) {
  bool example = false;
  for (const auto& line : Lines(text)) {
    std::string label, commandLine;
    if (IsExample(line, label, commandLine)) {
      std::fprintf(out, ".br\n%s\\fB%s\\fR\n", label.empty() ? "" : (label + " ").c_str(), Roff(commandLine).c_str());
      example = true;
    } else {
      if (example) std::fprintf(out, ".br\n");
      std::fprintf(out, "%s\n", Roff(line).c_str());
      example = false;
    }
  }
}

}  // namespace

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "netconnect-host: load the NetConnect plugin as a host does and drive it against\n"
               "simulated (or your own) sibling back-ends.\n\n"
               "usage: netconnect-host [OPTIONS] COMMAND [ARGS]\n"
               "       netconnect-host help COMMAND\n\n"
               "commands:\n");
  for (const auto& c : AllCommands()) PrintIndented(out, c.usage, c.summary, 44);
  std::fprintf(out, "\noptions (anywhere on the line):\n");
  for (const auto& o : GlobalOptions()) PrintIndented(out, o.name, o.text, 20);
  std::fprintf(out, "\nexit codes:\n");
  for (const auto& e : ExitCodes()) PrintIndented(out, std::to_string(e.code), e.meaning, 2);
  std::fprintf(out,
               "\nWith no command it runs the tour. Start with:\n"
               "  netconnect-host tour\n"
               "  netconnect-host --scenario scenarios/faulty-wlan.json connect --type wlan\n");
}

void PrintCommandHelp(const Command& c, std::FILE* out) {
  std::fprintf(out, "usage: netconnect-host [OPTIONS] %s\n\n%s.\n\n%s\n", c.usage.c_str(), c.summary.c_str(),
               c.help.c_str());
  std::fprintf(out, "\nexit codes: ");
  for (const auto& e : ExitCodes()) std::fprintf(out, "%s%d", e.code == 0 ? "" : ", ", e.code);
  std::fprintf(out, " (netconnect-host --help says what each means)\n");
}

void PrintManPage(std::FILE* out) {
  std::fprintf(out,
               ".\\\" Generated by netconnect-host --man from its command table; do not edit.\n"
               ".TH NETCONNECT-HOST 1 \"\" \"NetConnectPlugin\" \"User Commands\"\n"
               ".SH NAME\n"
               "netconnect\\-host \\- load the NetConnect plugin as a host does and drive it\n"
               ".SH SYNOPSIS\n"
               ".B netconnect\\-host\n"
               "[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR]\n"
               ".br\n"
               ".B netconnect\\-host help\n"
               "\\fICOMMAND\\fR\n"
               ".SH DESCRIPTION\n"
               "netconnect\\-host loads the NetConnectPlugin library with dlopen, runs the host's\n"
               "lifecycle (create, container, init, service query, destroy, release) and drives the\n"
               "service against simulated sibling plugins that follow a scenario, or against sibling\n"
               "plugins of your own loaded with \\fB\\-\\-backend\\fR.\n"
               "With no command it runs the tour.\n"
               ".SH OPTIONS\n");
  for (const auto& o : GlobalOptions()) {
    std::fprintf(out, ".TP\n.B %s\n", Roff(o.name).c_str());
    RoffFlow(out, o.text);
  }
  std::fprintf(out, ".SH COMMANDS\n");
  for (const auto& c : AllCommands()) {
    std::fprintf(out, ".TP\n.B %s\n%s.\n.br\n", Roff(c.usage).c_str(), Roff(c.summary).c_str());
    RoffHelp(out, c.help);
  }
  std::fprintf(out, ".SH EXIT STATUS\n");
  for (const auto& e : ExitCodes()) {
    std::fprintf(out, ".TP\n.B %d\n", e.code);
    RoffFlow(out, e.meaning);
  }
  std::fprintf(out,
               ".SH ENVIRONMENT\n"
               ".TP\n.B NETCONNECT_PLUGIN\n"
               "the plugin library, when \\fB\\-\\-plugin\\fR is not given.\n"
               ".TP\n.B NETCONNECT_LIB_DIR\n"
               "the folder of the plugin and the simulated siblings (default: ../lib next to the program).\n"
               ".TP\n.B NETCONNECT_DATA_DIR\n"
               "the user data directory holding the settings (default: $XDG_DATA_HOME/netconnect,\n"
               "else ~/.local/share/netconnect).\n"
               ".SH EXAMPLES\n"
               ".nf\n"
               "netconnect\\-host tour\n"
               "netconnect\\-host \\-\\-json identity\n"
               "netconnect\\-host \\-\\-scenario my.json connect \\-\\-type wlan\n"
               "netconnect\\-host \\-\\-backend wlan=./libmywifi.so connect \\-\\-type wlan\n"
               ".fi\n"
               ".SH SEE ALSO\n"
               "docs/scenario\\-format.md, docs/json\\-output.md in the source tree.\n");
}

}  // namespace netconnect::host
