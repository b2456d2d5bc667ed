/*
 * Prints the general usage page and the help of a single command, both as plain text to the stream
 * the caller passes. The wording comes from the command, option, exit code and environment tables,
 * so a new table entry shows up here without a change to the printing. Tables go through one
 * two-column printer, which splits long texts into lines.
 */
#include "host/help.h"

#include "host/exit_codes.h"

namespace netconnect::host {

// Splits at each newline and keeps empty lines: "a\nb" gives two lines, "a\n" gives "a" and an
// empty one, and an empty text gives one empty line, so a table entry without text still prints
// its head.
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

namespace {

// Pads the head to the given width and leaves it blank on later lines, so the text stays in its
// column. A head longer than the width is printed whole and pushes its text to the right.
void PrintIndented(std::FILE* out, const std::string& head, const std::string& text, int width) {
  bool first = true;
  for (const auto& line : Lines(text)) {
    std::fprintf(out, "  %-*s %s\n", width, first ? head.c_str() : "", line.c_str());
    first = false;
  }
}

void PrintOptions(std::FILE* out, const std::vector<OptionDecl>& options, int width) {
  for (const auto& o : options) {
    if (!o.hidden) PrintIndented(out, OptionTitle(o), o.help, width);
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
  for (const auto& c : AllCommands()) PrintIndented(out, Usage(c), c.summary, 44);
  std::fprintf(out, "\noptions (anywhere before --; a command's own options after its name):\n");
  PrintOptions(out, GlobalOptions(), 20);
  std::fprintf(out, "\nexit codes:\n");
  for (const auto& e : ExitCodes()) PrintIndented(out, e.code, e.meaning, 2);
  std::fprintf(out, "\nenvironment:\n");
  for (const auto& v : EnvironmentVariables()) PrintIndented(out, v.name, v.meaning, 20);
  std::fprintf(out,
               "\nWith no command it runs the tour. Start with:\n"
               "  netconnect-host tour\n"
               "  netconnect-host --scenario scenarios/faulty-wlan.json connect --type wlan\n");
}

void PrintCommandHelp(const Command& c, std::FILE* out) {
  // The full stop after the summary is added here, so summaries in the command table carry none.
  std::fprintf(out, "usage: netconnect-host [OPTIONS] %s\n\n%s.\n\n%s\n", Usage(c).c_str(), c.summary.c_str(),
               c.help.c_str());
  if (!c.options.empty()) {
    std::fprintf(out, "\noptions of %s:\n", c.name.c_str());
    PrintOptions(out, c.options, 20);
  }
  std::fprintf(out, "\nexit codes: ");
  bool first = true;
  for (const auto& e : ExitCodes()) {
    std::fprintf(out, "%s%s", first ? "" : ", ", e.code.c_str());
    first = false;
  }
  std::fprintf(out, " (netconnect-host --help says what each means)\n");
}

}  // namespace netconnect::host
