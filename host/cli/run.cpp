// Reading the command line and running one command.
#include <netconnect/netconnect.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "host/cli/command_fields.h"
#include "host/cli/completion.h"
#include "host/cli/feature_switches.h"
#include "host/cli/help.h"
#include "host/cli/man_page.h"
#include "host/cli/run_options.h"
#include "host/cli/version_record.h"
#include "host/commands/commands.h"
#include "host/session/default_scenario.h"
#include "host/session/scenario_loader.h"
#include "host/session/signals.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::host {

Context::~Context() = default;

HostSession& Context::Session() {
  if (m_shared != nullptr) return *m_shared;
  if (!m_session) {
    if (m_loadsWorld) {
      netconnect::sim::World::Instance().Load(m_world ? std::move(*m_world) : DefaultScenario());
      m_loadsWorld = false;
    }
    std::string error;
    m_session = HostSession::Start(m_options, error);
    if (!m_session) throw LoadError(error);
  }
  return *m_session;
}

namespace {

// --version: the host's own, then what the loaded plugin says of itself. The plugin is
// only asked, so neither the siblings nor a scenario are loaded for it.
int PrintVersion(Output& out, const SessionOptions& options) {
  std::string error;
  const auto session = HostSession::OpenPlugin(options, error);
  if (!session) throw LoadError(error);
  out.Record(VersionFields(*session));
  return kExitOk;
}

// -f help: the fields -f may choose for the command, one per line (JSON: one array).
int PrintFields(const Command& command, OutputOptions options) {
  const std::vector<std::string> fields = CommandFields(command.name);
  if (fields.empty()) throw UsageError(command.name + " prints no fields to choose with -f");
  options.fields.clear();
  Output out(options, stdout, command.name);
  std::vector<std::vector<FieldValue>> rows;
  rows.reserve(fields.size());
  for (const auto& name : fields) rows.push_back({name});
  if (out.Human()) {
    for (const auto& name : fields) WriteCheckedLine(stdout, name);
  } else {
    out.Table("fields", {"field"}, rows);
  }
  return kExitOk;
}

int Run(const CommandLine& line) {
  const Arguments& global = line.global;
  // Hidden: the manual page, printed from the same model as --help.
  if (global.Flag("--man")) {
    PrintManPage(stdout);
    return kExitOk;
  }
  if (global.Flag("--bash-completion")) {
    PrintBashCompletion(stdout);
    return kExitOk;
  }
  if (global.Flag("--help")) {
    if (line.command == nullptr) {
      PrintUsage(stdout);
    } else {
      PrintCommandHelp(*line.command, stdout);
    }
    return kExitOk;
  }
  const Command* command = line.command != nullptr ? line.command : FindCommand("tour");
  const OutputOptions outputOptions = OutputOptionsOf(global);
  if (outputOptions.fieldHelp) return PrintFields(*command, outputOptions);
  const SessionOptions options = SessionOptionsOf(global);
  const FeatureSwitches features(global.Values("--feature"));
  if (global.Flag("--version")) {
    Output out(outputOptions, stdout, "version");
    return PrintVersion(out, options);
  }
  const auto scenarioFile = global.Value("--scenario");
  // Read in full before anything is loaded: a bad file leaves the world untouched.
  std::optional<netconnect::sim::Scenario> given;
  if (scenarioFile) given = LoadScenarioFile(*scenarioFile);
  Output out(outputOptions, stdout, command->name);
  Context ctx(line.args, out, options, global.AsWords());
  ctx.WorldOnStart(std::move(given));
  return command->run(ctx);
}

// Errors are told the way the results would be: --json asks for JSON on stderr too.
// Read from the words themselves, since the line may be what could not be read.
Output ErrorOutput(const std::vector<std::string>& words) {
  bool json = false;
  std::string command;
  for (const auto& word : words) {
    if (word == "--") break;
    json = json || word == "--json";
    if (command.empty() && FindCommand(word) != nullptr) command = word;
  }
  return Output(json, stderr, command);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& words) {
  const auto fail = [&words](const std::string& text, int code) {
    ErrorOutput(words).Error(text, code, code == kExitUsage ? "(see netconnect-host --help)" : "");
    return code;
  };
  try {
    return Run(ReadCommandLine(words));
  } catch (const UsageError& e) {
    return fail(e.what(), kExitUsage);
  } catch (const FieldError& e) {
    return fail(e.what(), kExitUsage);
  } catch (const ScenarioError& e) {
    ErrorOutput(words).Error(e.what(), kExitUsage);
    return kExitUsage;
  } catch (const LoadError& e) {
    return fail(e.what(), kExitLoadFailure);
  } catch (const OutputError& e) {
    // A closed pipe is the reader's choice to stop, as with ls | head: end quietly.
    return e.error == EPIPE ? kExitOutput : fail(e.what(), kExitOutput);
  } catch (const std::exception& e) {
    // An exception out of the plugin or a sibling is not an answer of the operation.
    return fail(std::string("an exception came out of the call: ") + e.what(), kExitError);
  } catch (...) {
    return fail("an exception of unknown type came out of the call", kExitError);
  }
}

bool AnswersAtOnce(const std::vector<std::string>& words) {
  // The commands that ask, print and end; the rest wait for events, a dial, a peer or a
  // child, and end the normal way on a signal (a command added later waits until listed).
  static const std::set<std::string, std::less<>> kAtOnce = {"identity", "cancel",  "ready",   "status",
                                                             "devices",  "imsi",    "roaming", "features",
                                                             "settings", "convert", "param",   "help"};
  try {
    const CommandLine line = ReadCommandLine(words);
    const Arguments& global = line.global;
    if (global.Flag("--version") || global.Flag("--help") || global.Flag("--man") || global.Flag("--bash-completion")) {
      return true;
    }
    return line.command != nullptr && kAtOnce.contains(line.command->name);
  } catch (const UsageError&) {
    return false;
  }
}

int RunProgram(const std::vector<std::string>& words) {
  int code = RunCommandLine(words);
  // What stdio still holds (help, the tour's lines) must reach the file as well.
  errno = 0;
  if (code != kExitOutput && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
    const int error = errno != 0 ? errno : EIO;
    if (error != EPIPE) ErrorOutput(words).Error(OutputError(error).what(), kExitOutput);
    code = kExitOutput;
  }
  if (const int signal = ReceivedSignal()) return kExitSignalBase + signal;
  return code;
}

}  // namespace netconnect::host
