#pragma once
// The commands of netconnect-host. Each command lives in a cmd_*.cpp file of its
// own and is listed once in command_table.cpp.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/arguments.h"
#include "host/host_session.h"
#include "host/output.h"

namespace netconnect::host {

// What every command may use: its arguments, the output, and the plugin session,
// which is started on first use (commands that need no plugin never load it).
class Context {
 public:
  Context(Arguments& args, Output& out, SessionOptions options, std::vector<std::string> runOptions = {})
      : m_args(args), m_out(out), m_options(std::move(options)), m_runOptions(std::move(runOptions)) {}
  ~Context();
  Arguments& Args() { return m_args; }
  Output& Out() { return m_out; }
  // The options given for the whole run (--json, --trace, --scenario, --plugin,
  // --backend), as words to hand on to command lines run from within (the tour).
  const std::vector<std::string>& RunOptions() const { return m_runOptions; }
  // Starts the session; throws LoadError when a library cannot be loaded.
  HostSession& Session();
  INetConnectService& Service() { return *Session().Service(); }

 private:
  Arguments& m_args;
  Output& m_out;
  SessionOptions m_options;
  std::vector<std::string> m_runOptions;
  std::unique_ptr<HostSession> m_session;
};

// Thrown when the plugin or a sibling cannot be loaded; main turns it into exit code 3.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Command {
  std::string name;
  std::string usage;    // e.g. "connect --type TYPE"
  std::string summary;  // one line for the command list
  std::string help;     // details and examples for "help COMMAND"
  std::function<int(Context&)> run;
};

const std::vector<Command>& AllCommands();
const Command* FindCommand(const std::string& name);

// Runs one command line (without the program name) as main would; used by the tour.
int RunCommandLine(const std::vector<std::string>& words);

// Reads a connection type: dialup, wlan, ndis, dialup-alt, or a number.
int ParseConnectType(const std::string& text);
std::string ConnectTypeName(int type);

}  // namespace netconnect::host
