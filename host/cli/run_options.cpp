// What the run's options and a command's --type mean, read from the command line.
#include "host/cli/run_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/cli/connection_names.h"
#include "host/cli/suggestions.h"
#include "host/session/library_path.h"
#include "host/session/sibling_set.h"

namespace netconnect::host {

// Names are tried first with case folded, so "WLAN" is read as "wlan"; otherwise the whole text
// must be one decimal number. "12" gives 12, while "12x" stops at the x and is refused as an
// unknown type.
int ParseConnectType(const std::string& text) {
  if (const auto named = ConnectTypeOfName(LowerAscii(text))) return *named;
  // strtoll reads what std::stoll reads (blanks and a sign first) and says where it stopped.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The first test catches text without a number, the empty text included; the second catches
  // anything left over after the digits.
  if (end == text.c_str() || end != text.c_str() + text.size()) {
    throw UsageError("unknown connection type '" + text + "' (expected dialup, wlan, ndis, dialup-alt or a number)" +
                     DidYouMean(LowerAscii(text), ConnectTypeNames()));
  }
  // strtoll clamps a value too large for long long and tells so only through errno, which is why
  // errno is cleared before the call. The 32-bit bounds keep the cast below from changing the
  // number: 2147483647 passes, 2147483648 is refused.
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
    throw UsageError("--type " + text + " is out of range (a number from " + std::to_string(INT32_MIN) + " to " +
                     std::to_string(INT32_MAX) + ")");
  }
  return static_cast<int>(value);
}

SessionOptions SessionOptionsOf(const Arguments& global) {
  SessionOptions options;
  const auto pluginPath = global.Value("--plugin");
  options.pluginPath = pluginPath ? LibraryPathFromUser(*pluginPath) : DefaultPluginPath();
  options.siblingDir = DefaultSiblingDir();
  if (global.Flag("--trace")) {
    // One write per line: stdio locks the stream, so lines from event threads never mix.
    options.trace = [](const std::string& line) { std::fprintf(stderr, "trace: %s\n", line.c_str()); };
  }
  for (const auto& binding : global.Values("--backend")) {
    // The split is at the first '=', so a path may hold more of them: "NDIS=/lib/a=b" binds role
    // ndis to "/lib/a=b".
    const auto eq = binding.find('=');
    if (eq == std::string::npos) throw UsageError("--backend needs ROLE=PATH, not '" + binding + "'");
    const std::string role = LowerAscii(binding.substr(0, eq));
    if (!IsSiblingRole(role)) {
      throw UsageError("unknown back-end role '" + binding.substr(0, eq) + "' in --backend (expected " +
                       SiblingRoleNames() + ")" + DidYouMean(role, SiblingRoleList()));
    }
    if (eq + 1 == binding.size()) throw UsageError("--backend " + role + "= needs the path of a library");
    // emplace leaves an existing entry alone and returns false in `second`, which is how a repeat
    // is noticed. The role is already in lower case here, so "NDIS=x" and "ndis=y" count as the
    // same role.
    if (!options.backends.emplace(role, binding.substr(eq + 1)).second) {
      throw UsageError("--backend " + role + "= is given twice");
    }
  }
  options.real = global.Flag("--real");
  options.withSimulated = global.Flag("--with-simulated");
  if (options.withSimulated && !options.real) throw UsageError("--with-simulated goes with --real");
  return options;
}

// Names are only collected here, not compared with what a command prints; this function does not
// know the command.
OutputOptions OutputOptionsOf(const Arguments& global) {
  OutputOptions options;
  options.json = global.Flag("--json");
  options.terse = global.Flag("--terse");
  if (options.json && options.terse) throw UsageError("--json and --terse exclude each other");
  // Every -f adds to the list; a name given twice is shown once, where it came first.
  bool all = false;
  for (const auto& list : global.Values("--fields")) {
    std::size_t start = 0;
    for (;;) {
      const auto comma = list.find(',', start);
      // Each pass takes the text up to the next comma, or to the end when there is none. "a,b"
      // gives a, then b; "a,", ",a" and an empty list each yield an empty name and are refused.
      const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (name.empty()) throw UsageError("--fields needs names separated by commas, not '" + list + "'");
      if (name == "help") {
        // Reading goes on after "help", so a malformed rest of the list is still refused.
        options.fieldHelp = true;
      } else if (name == "all") {
        all = true;
      } else if (std::find(options.fields.begin(), options.fields.end(), name) == options.fields.end()) {
        options.fields.push_back(name);
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // "all" wins over names given before or after it, since an empty list stands for every field. It
  // does not undo "help".
  if (all) options.fields.clear();
  return options;
}

}  // namespace netconnect::host
