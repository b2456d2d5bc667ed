#pragma once
// Runs the host's own commands inside the running session, one at a time, and keeps what
// they print in --json: the API answers with exactly the objects the command line prints.

#include <mutex>
#include <string>
#include <vector>

namespace netconnect::host {
class HostSession;
}

namespace netconnect::host::serve {

struct CommandAnswer {
  int exitCode = 0;
  std::string json;   // the objects printed, one per line, without the last line's end
  std::string error;  // for a refused or failed run: why, as far as the host knows
};

class CommandRunner {
 public:
  explicit CommandRunner(HostSession& session) : m_session(session) {}
  // `words` are the command's own words after its name ("--type=wlan").
  CommandAnswer Run(const std::string& name, const std::vector<std::string>& words);

 private:
  HostSession& m_session;
  std::mutex m_mutex;  // the plugin is driven by one request at a time, as a host would
};

}  // namespace netconnect::host::serve
