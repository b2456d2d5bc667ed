/*
 * Looks a command up by name, runs it against a stream in memory and returns what it printed with
 * its exit code. Exceptions from reading the words or running the command become an exit code and
 * an error text.
 */
#include "host/serve/command_runner.h"

#include <exception>

#include "host/commands/commands.h"
#include "host/serve/memory_stream.h"

namespace netconnect::host::serve {

CommandAnswer CommandRunner::Run(const std::string& name, const std::vector<std::string>& words) {
  const Command* command = FindCommand(name);
  if (command == nullptr) return {kExitUsage, {}, "unknown command '" + name + "'"};
  // Taken after the lookup, so an unknown name is refused without waiting for a running command,
  // and held until the output is read.
  std::lock_guard lock(m_mutex);
  MemoryStream stream;
  if (stream.File() == nullptr) return {kExitError, {}, "no memory for the answer"};
  Output out(true, stream.File(), command->name);
  CommandAnswer answer;
  try {
    // Read against the command model as the command line is: its refusals are ours.
    std::vector<std::string> line = {name};
    line.insert(line.end(), words.begin(), words.end());
    const CommandLine read = ReadCommandLine(line);
    Context ctx(read.args, out, m_session);
    answer.exitCode = command->run(ctx);
  } catch (const UsageError& e) {
    return {kExitUsage, {}, e.what()};
  } catch (const std::exception& e) {
    return {kExitError, {}, std::string("an exception came out of the call: ") + e.what()};
  } catch (...) {
    return {kExitError, {}, "an exception of unknown type came out of the call"};
  }
  answer.json = stream.Text();
  // A nonzero exit code alone sets no error: if the command printed something, that text is the
  // answer.
  if (answer.json.empty())
    answer.error = "the command printed no result (exit code " + std::to_string(answer.exitCode) + ")";
  return answer;
}

}  // namespace netconnect::host::serve
