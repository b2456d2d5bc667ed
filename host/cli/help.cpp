/*
 * Prints the general help and the help of one command from the command model and the exit code
 * table. Each table is made in two passes: the titles are gathered to find a column width, then
 * PrintIndented writes each row with its text split into lines. The width is worked out per table,
 * so columns line up within a table but not across them.
 */
#include "host/cli/help.h"

#include <algorithm>

#include "host/cli/exit_codes.h"

namespace netconnect::host {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The "<=" lets a text that ends in a line break give a last empty line: for "a\n" start becomes
  // 2, equal to the size, and "" is added. An empty text likewise gives one empty line, so a row
  // with no text still prints its title.
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

namespace {

// The widest title up to `cap` columns: the texts of one table start in one column, and
// a longer title stands on a line of its own above its text.
int ColumnWidth(const std::vector<std::string>& titles, std::size_t cap) {
  std::size_t width = 0;
  for (const auto& title : titles) {
    // Titles over the cap do not count. If all are over it the width stays 0, and each title goes
    // on its own line.
    if (title.size() <= cap) width = std::max(width, title.size());
  }
  return static_cast<int>(width);
}

void PrintIndented(std::FILE* out, const std::string& head, const std::string& text, int width) {
  bool first = true;
  // With a width of 44, a title of 44 characters shares the line with its text and one of 45 is
  // printed alone; clearing `first` then leaves the title column blank beside the text.
  if (head.size() > static_cast<std::size_t>(width)) {
    std::fprintf(out, "  %s\n", head.c_str());
    first = false;
  }
  for (const auto& line : Lines(text)) {
    std::fprintf(out, "  %-*s  %s\n", width, first ? head.c_str() : "", line.c_str());
    first = false;
  }
}

// With two spaces before the title and two after, texts start at most 48 characters in.
constexpr std::size_t kWidestTitle = 44;

void PrintOptions(std::FILE* out, const std::vector<OptionDecl>& options) {
  std::vector<std::string> titles;
  for (const auto& o : options) {
    // Hidden options are skipped here as well as when printing, or an unseen title could widen the
    // column.
    if (!o.hidden) titles.push_back(OptionTitle(o));
  }
  const int width = ColumnWidth(titles, kWidestTitle);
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
  std::vector<std::string> titles;
  for (const auto& c : AllCommands()) titles.push_back(Usage(c));
  int width = ColumnWidth(titles, kWidestTitle);
  for (const auto& c : AllCommands()) PrintIndented(out, Usage(c), c.summary, width);
  std::fprintf(out, "\noptions (anywhere before --; a command's own options after its name):\n");
  PrintOptions(out, GlobalOptions());
  std::fprintf(out, "\nexit codes:\n");
  titles.clear();
  for (const auto& e : ExitCodes()) titles.push_back(e.code);
  width = ColumnWidth(titles, kWidestTitle);
  for (const auto& e : ExitCodes()) PrintIndented(out, e.code, e.meaning, width);
  std::fprintf(out, "\nenvironment:\n");
  titles.clear();
  for (const auto& v : EnvironmentVariables()) titles.push_back(v.name);
  width = ColumnWidth(titles, kWidestTitle);
  for (const auto& v : EnvironmentVariables()) PrintIndented(out, v.name, v.meaning, width);
  std::fprintf(out,
               "\nWith no command it runs the tour. Start with:\n"
               "  netconnect-host tour\n"
               "  netconnect-host --scenario scenarios/faulty-wlan.json connect --type wlan\n");
}

void PrintCommandHelp(const Command& c, std::FILE* out) {
  // The format adds the full stop, so a command's summary must not end in one.
  std::fprintf(out, "usage: netconnect-host [OPTIONS] %s\n\n%s.\n\n%s\n", Usage(c).c_str(), c.summary.c_str(),
               HelpText(c).c_str());
  if (!c.options.empty()) {
    std::fprintf(out, "\noptions of %s:\n", c.name.c_str());
    PrintOptions(out, c.options);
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
