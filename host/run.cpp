// Reading the command line and running one command.
#include <cstdio>
#include <exception>

#include "host/commands.h"
#include "host/default_scenario.h"
#include "host/scenario_loader.h"
#include "plugin/netconnect.h"
#include "platform/siblings/sim_world.h"

namespace nchost {

namespace {

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "netconnect-host: load the NetConnect plugin as a host does and drive it against\n"
               "simulated (or your own) back-ends.\n\n"
               "usage: netconnect-host [OPTIONS] COMMAND [ARGS]\n\n"
               "commands:\n");
  for (const auto& c : AllCommands()) std::fprintf(out, "  %-44s %s\n", c.usage.c_str(), c.summary.c_str());
  std::fprintf(out,
               "\noptions:\n"
               "  --json                 one JSON object per result (per line for streams)\n"
               "  --scenario FILE        the simulated siblings' scenario (JSON, see docs/scenario-format.md);\n"
               "                         without it the built-in scenarios/default.json\n"
               "  --plugin PATH          the plugin library (default: ../lib/libNetConnectPlugin.so)\n"
               "  --backend ROLE=PATH    load your own sibling plugin for ROLE (dialup, wlan, ndis,\n"
               "                         devicemgr, sim, netinfo) in place of the simulated one\n"
               "  --help                 this text; COMMAND --help for one command\n\n"
               "exit codes: 0 success, 1 the operation answered false, 2 bad usage, 3 load failure\n"
               "with no command, runs the tour.\n");
}

void PrintCommandHelp(const Command& c) {
  std::printf("usage: netconnect-host [OPTIONS] %s\n\n%s\n%s\n", c.usage.c_str(), c.summary.c_str(), c.help.c_str());
}

}  // namespace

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
    const bool json = args.Flag("--json");
    const auto scenarioFile = args.Value("--scenario");
    SessionOptions options;
    options.pluginPath = args.Value("--plugin").value_or(DefaultPluginPath());
    options.siblingDir = DefaultSiblingDir();
    for (const auto& spec : args.Values("--backend")) {
      const auto eq = spec.find('=');
      if (eq == std::string::npos) throw UsageError("--backend needs ROLE=PATH, not '" + spec + "'");
      options.backends[spec.substr(0, eq)] = spec.substr(eq + 1);
    }
    auto name = args.TakeCommand();
    if (name == "help") {
      name = args.TakeCommand();
      if (name.empty()) {
        PrintUsage(stdout);
        return kExitOk;
      }
      const Command* command = FindCommand(name);
      if (command == nullptr) throw UsageError("unknown command '" + name + "'");
      PrintCommandHelp(*command);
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
      PrintCommandHelp(*command);
      return kExitOk;
    }
    // Read in full before anything is loaded: a bad file leaves the world untouched.
    ncsim::World::Instance().Load(scenarioFile ? LoadScenarioFile(*scenarioFile) : DefaultScenario());
    Output out(json);
    Context ctx(args, out, options);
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
    std::fprintf(stderr, "netconnect-host: unexpected failure: %s\n", e.what());
    return kExitFalse;
  }
}

}  // namespace nchost
