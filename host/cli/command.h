#pragma once
// What a command runs with. The commands themselves are declared in command_table.cpp
// (see command_model.h); each lives in host/commands/ (serve in host/serve/).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/command_model.h"
#include "host/cli/connection_names.h"
#include "host/cli/output.h"
#include "host/cli/run_options.h"
#include "host/session/host_session.h"
#include "platform/siblings/scenario.h"

namespace netconnect::host {

// What every command may use: its arguments, the output, and the plugin session,
// which is started on first use (commands that need no plugin never load it).
class Context {
 public:
  Context(const Arguments& args, Output& out, SessionOptions options, std::vector<std::string> runOptions = {})
      : m_args(args), m_out(out), m_options(std::move(options)), m_runOptions(std::move(runOptions)) {}
  // A command run inside a session that is already running (serve answers each request so).
  Context(const Arguments& args, Output& out, HostSession& shared) : m_args(args), m_out(out), m_shared(&shared) {}
  ~Context();
  // The scenario the session's simulated world is loaded with when it starts: `given`, or
  // the default one when none was given (a command that never starts it pays for neither).
  void WorldOnStart(std::optional<netconnect::sim::Scenario> given) {
    m_world = std::move(given);
    m_loadsWorld = true;
  }
  const Arguments& Args() const { return m_args; }
  Output& Out() { return m_out; }
  // The options given for the whole run (--json, --trace, --scenario, --plugin,
  // --backend ...), as words to hand on to command lines run from within (the tour).
  const std::vector<std::string>& RunOptions() const { return m_runOptions; }
  // The session's options as given (plugin, sibling folder, --backend bindings), for
  // commands that load libraries themselves (check).
  const SessionOptions& Options() const { return m_shared != nullptr ? m_shared->Options() : m_options; }
  // Starts the session; throws LoadError when a library cannot be loaded.
  HostSession& Session();
  INetConnectService& Service() { return *Session().Service(); }
  // What the session's siblings say of themselves (starts the session).
  const BackendDirectory& Backends() { return Session().Backends(); }

 private:
  const Arguments& m_args;
  Output& m_out;
  SessionOptions m_options;
  std::vector<std::string> m_runOptions;
  std::unique_ptr<HostSession> m_session;
  HostSession* m_shared = nullptr;
  std::optional<netconnect::sim::Scenario> m_world;
  bool m_loadsWorld = false;
};

// Thrown when the plugin or a sibling cannot be loaded; main turns it into exit code 3.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs one command line (without the program name); used by the tour and by main.
int RunCommandLine(const std::vector<std::string>& words);
// Whether the run `words` asks for answers at once and waits for nothing (a listing,
// --version, --help), so it needs no thread to take its signals; false for a line that
// cannot be read.
bool AnswersAtOnce(const std::vector<std::string>& words);
// What main runs: the command line, then the check that all output was written, and
// the exit code of a signal that asked the run to stop.
int RunProgram(const std::vector<std::string>& words);

}  // namespace netconnect::host
