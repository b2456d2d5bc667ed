#include <string>
#include <vector>

#include "host/cli/command.h"
#include "host/session/signals.h"

int main(int argc, char** argv) {
  // Before any thread exists, so every thread leaves the signals to the watcher.
  const netconnect::host::SignalWatcher signals;
  const std::vector<std::string> words(argv + 1, argv + argc);
  return netconnect::host::RunProgram(words);
}
