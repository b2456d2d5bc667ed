// Reading the command line and running one command.
#include <netconnect/netconnect.h>

#include <cstdio>
#include <exception>

#include "host/commands.h"
#include "host/default_scenario.h"
#include "host/feature_switches.h"
#include "host/help.h"
#include "host/scenario_loader.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::host {

Context::~Context() = default;

HostSession& Context::Session() {
  if (!m_session) {
    std::string error;
    m_session = HostSession::Start(m_options, error);
    if (!m_session) throw LoadError(error);
  }
  return *m_session;
}

int ParseConnectType(const std::string& text) {
  if (text == "dialup") return NETCONNECT_DATA::CONNECT_TYPE_DIALUP;
  if (text == "wlan") return NETCONNECT_DATA::CONNECT_TYPE_WLAN;
  if (text == "ndis") return NETCONNECT_DATA::CONNECT_TYPE_NDIS;
  if (text == "dialup-alt") return NETCONNECT_DATA::CONNECT_TYPE_DIALUP_ALT;
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used, 10);
    if (used == text.size() && value >= INT32_MIN && value <= INT32_MAX) return static_cast<int>(value);
  } catch (const std::exception&) {
  }
  throw UsageError("unknown connection type '" + text + "' (expected dialup, wlan, ndis, dialup-alt or a number)");
}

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

int RunCommandLine(const std::vector<std::string>& words) {
  try {
    Arguments args(words);
    const bool help = args.Flag("--help") || args.Flag("-h");
    // Hidden: the manual page, printed from the same tables as --help.
    if (args.Flag("--man")) {
      PrintManPage(stdout);
      return kExitOk;
    }
    const bool json = args.Flag("--json");
    const auto scenarioFile = args.Value("--scenario");
    const bool trace = args.Flag("--trace");
    SessionOptions options;
    const auto pluginPath = args.Value("--plugin");
    options.pluginPath = pluginPath.value_or(DefaultPluginPath());
    options.siblingDir = DefaultSiblingDir();
    if (trace) {
      // One write per line: stdio locks the stream, so lines from event threads never mix.
      options.trace = [](const std::string& line) { std::fprintf(stderr, "trace: %s\n", line.c_str()); };
    }
    for (const auto& binding : args.Values("--backend")) {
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
      if (!options.backends.emplace(role, binding.substr(eq + 1)).second) {
        throw UsageError("--backend " + role + "= is given twice");
      }
    }
    const FeatureSwitches features(args.Values("--feature"));
    auto name = args.TakeCommand();
    if (name == "help") {
      name = args.TakeCommand();
      if (name.empty()) {
        PrintUsage(stdout);
        return kExitOk;
      }
      const Command* command = FindCommand(name);
      if (command == nullptr) throw UsageError("unknown command '" + name + "'");
      PrintCommandHelp(*command, stdout);
      return kExitOk;
    }
    if (name.empty()) {
      if (help) {
        PrintUsage(stdout);
        return kExitOk;
      }
      name = "tour";
    }
    const Command* command = FindCommand(name);
    if (command == nullptr) throw UsageError("unknown command '" + name + "'");
    if (help) {
      PrintCommandHelp(*command, stdout);
      return kExitOk;
    }
    // Read in full before anything is loaded: a bad file leaves the world untouched.
    netconnect::sim::World::Instance().Load(scenarioFile ? LoadScenarioFile(*scenarioFile) : DefaultScenario());
    std::vector<std::string> runOptions;
    if (json) runOptions.emplace_back("--json");
    if (trace) runOptions.emplace_back("--trace");
    if (scenarioFile) runOptions.insert(runOptions.end(), {"--scenario", *scenarioFile});
    if (pluginPath) runOptions.insert(runOptions.end(), {"--plugin", *pluginPath});
    for (const auto& [role, path] : options.backends) {
      runOptions.emplace_back("--backend");
      runOptions.push_back(role);
      runOptions.back().append("=").append(path);
    }
    Output out(json, stdout, command->name);
    Context ctx(args, out, options, runOptions);
    return command->run(ctx);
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
