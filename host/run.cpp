// Reading the command line and running one command.
#include <netconnect/netconnect.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "host/commands.h"
#include "host/default_scenario.h"
#include "host/feature_switches.h"
#include "host/help.h"
#include "host/library_path.h"
#include "host/man_page.h"
#include "host/real_backends.h"
#include "host/scenario_loader.h"
#include "host/version.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::host {

Context::~Context() = default;

// Starts the session on the first call and returns the same one afterwards, so a command that
// never asks for it loads nothing. A failed start leaves m_session empty and throws LoadError,
// which RunCommandLine turns into exit code 3.
HostSession& Context::Session() {
  if (!m_session) {
    std::string error;
    m_session = HostSession::Start(m_options, error);
    if (!m_session) throw LoadError(error);
  }
  return *m_session;
}

// Tries the four names first, then a decimal number. The number is read as long long so that a
// value just past the int range, such as 2147483648, can be recognised and refused instead of
// being cut. Numbers without a name, such as 3, are accepted.
int ParseConnectType(const std::string& text) {
  if (text == "dialup") return NETCONNECT_DATA::CONNECT_TYPE_DIALUP;
  if (text == "wlan") return NETCONNECT_DATA::CONNECT_TYPE_WLAN;
  if (text == "ndis") return NETCONNECT_DATA::CONNECT_TYPE_NDIS;
  if (text == "dialup-alt") return NETCONNECT_DATA::CONNECT_TYPE_DIALUP_ALT;
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used, 10);
  } catch (const std::out_of_range&) {
    // The number does not fit even long long. A used length of 0 fails the range test below, and
    // the non-zero value selects the out-of-range message.
    used = 0;
    value = INT64_MAX;
  } catch (const std::exception&) {
  }
  if (used == text.size() && !text.empty() && value >= INT32_MIN && value <= INT32_MAX) {
    return static_cast<int>(value);
  }
  if (value != 0 || (used == text.size() && !text.empty())) {
    throw UsageError("--type " + text + " is out of range (a number from " + std::to_string(INT32_MIN) + " to " +
                     std::to_string(INT32_MAX) + ")");
  }
  // Reached for plain words: for "lan" std::stoll throws, so both value and used are still 0.
  throw UsageError("unknown connection type '" + text + "' (expected dialup, wlan, ndis, dialup-alt or a number)");
}

// The reverse of the names in ParseConnectType; the two lists must change together. Type 3 has no
// name and gives "none".
std::string ConnectTypeName(int type) {
  switch (type) {
    case 0:
      return "dialup";
    case 1:
      return "wlan";
    case 2:
      return "ndis";
    case 4:
      return "dialup-alt";
    default:
      return "none";
  }
}

namespace {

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
    // Splits at the first "=", so the path itself may contain more of them.
    const auto eq = binding.find('=');
    if (eq == std::string::npos) throw UsageError("--backend needs ROLE=PATH, not '" + binding + "'");
    const std::string role = binding.substr(0, eq);
    bool known = false;
    for (const auto& r : SiblingSet::Roles()) known = known || r.first == role;
    if (!known) {
      throw UsageError("unknown back-end role '" + role +
                       "' in --backend (expected dialup, wlan, ndis, devicemgr, sim or netinfo)");
    }
    if (eq + 1 == binding.size()) throw UsageError("--backend " + role + "= needs the path of a library");
    // emplace refuses a role that is already in the map, which is how a second binding for it is
    // noticed.
    if (!options.backends.emplace(role, binding.substr(eq + 1)).second) {
      throw UsageError("--backend " + role + "= is given twice");
    }
  }
  // Must come after the loop: the bindings of the user are then in the map and are kept. The other
  // way round, a --backend for a role added here would be reported as given twice.
  if (global.Flag("--real")) AddRealBackends(options.siblingDir, options.backends);
  return options;
}

// The version in the name of the file a library path leads to ("libX.so.1.1.0": 1.1.0).
std::string LibraryVersion(const std::string& path) {
  std::error_code ec;
  // canonical follows symbolic links, so a plain libX.so leads to the file with the version in its
  // name. If the path cannot be resolved, ec is set and the answer is "unknown".
  const std::string file = std::filesystem::canonical(path, ec).filename().string();
  const auto at = file.find(".so.");
  return ec || at == std::string::npos ? "unknown" : file.substr(at + 4);
}

// --version: the host's own, then what the loaded plugin says of itself.
int PrintVersion(Context& ctx) {
  // This loads the plugin, so --version fails with the load error when the library cannot be
  // loaded.
  IBasePlugin* plugin = ctx.Session().Plugin();
  const std::string library = ctx.Session().LibraryPath();
  ctx.Out().Record({{"host_version", std::string(kHostVersion)},
                    {"plugin_name", std::string(plugin->GetPluginName())},
                    {"plugin_version", static_cast<long long>(plugin->GetVersion())},
                    {"library", library},
                    {"library_version", LibraryVersion(library)}});
  return kExitOk;
}

int Run(const std::vector<std::string>& words) {
  const CommandLine line = ReadCommandLine(words);
  const Arguments& global = line.global;
  // Hidden: the manual page, printed from the same model as --help.
  if (global.Flag("--man")) {
    PrintManPage(stdout);
    return kExitOk;
  }
  // Answered before the session options are read, so help is printed even when a --backend binding
  // is wrong.
  if (global.Flag("--help")) {
    if (line.command == nullptr) {
      PrintUsage(stdout);
    } else {
      PrintCommandHelp(*line.command, stdout);
    }
    return kExitOk;
  }
  const Command* command = line.command != nullptr ? line.command : FindCommand("tour");
  const SessionOptions options = SessionOptionsOf(global);
  const FeatureSwitches features(global.Values("--feature"));
  const auto scenarioFile = global.Value("--scenario");
  // Read in full before anything is loaded: a bad file leaves the world untouched.
  netconnect::sim::World::Instance().Load(scenarioFile ? LoadScenarioFile(*scenarioFile) : DefaultScenario());
  const bool version = global.Flag("--version");
  Output out(global.Flag("--json"), stdout, version ? "version" : command->name);
  // Declared last and so destroyed first, while the output and the feature switches it ran with
  // still exist.
  Context ctx(line.args, out, options, global.AsWords());
  if (version) return PrintVersion(ctx);
  return command->run(ctx);
}

}  // namespace

// Maps each kind of failure to its exit code and message. The first matching handler wins, so the
// specific types must stay above std::exception. Bad input, whether on the command line or in a
// scenario, gives 2; only the former adds the hint to --help. Exceptions thrown on other threads
// do not arrive here.
int RunCommandLine(const std::vector<std::string>& words) {
  try {
    return Run(words);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "netconnect-host: %s\n(see netconnect-host --help)\n", e.what());
    return kExitUsage;
  } catch (const ScenarioError& e) {
    std::fprintf(stderr, "netconnect-host: %s\n", e.what());
    return kExitUsage;
  } catch (const LoadError& e) {
    std::fprintf(stderr, "netconnect-host: %s\n", e.what());
    return kExitLoadFailure;
  } catch (const std::exception& e) {
    // An exception out of the plugin or a sibling is not an answer of the operation.
    std::fprintf(stderr, "netconnect-host: an exception came out of the call: %s\n", e.what());
    return kExitError;
  } catch (...) {
    std::fprintf(stderr, "netconnect-host: an exception of unknown type came out of the call\n");
    return kExitError;
  }
}

}  // namespace netconnect::host
