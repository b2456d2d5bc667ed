#include <optional>
#include <string>
#include <vector>

#include "host/cli/command.h"
#include "host/session/signals.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  // Before any thread exists, so every thread leaves the signals to the watcher. A run
  // that answers at once starts none: starting and ending a thread costs about a tenth of such a run.
  std::optional<netconnect::host::SignalWatcher> signals;
  if (netconnect::host::AnswersAtOnce(words)) {
    netconnect::host::BlockPipeSignalOnly();
  } else {
    signals.emplace();
  }
  return netconnect::host::RunProgram(words);
}
