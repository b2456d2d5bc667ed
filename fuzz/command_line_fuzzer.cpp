// The command-line reader on arbitrary words (the input split at NUL bytes), and what
// reads its values: --backend ROLE=PATH, --feature, -f LIST, --type and every whole
// number. Each either takes the words or throws UsageError;
// anything else, a crash or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/run_options.h"

namespace {

std::vector<std::string> Words(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  return words;
}

// Reads every value the command line holds the way the run does.
void ReadValues(const netconnect::host::CommandLine& line) {
  using netconnect::host::UsageError;
  try {
    netconnect::host::SessionOptionsOf(line.global);
  } catch (const UsageError&) {
  }
  try {
    netconnect::host::OutputOptionsOf(line.global);
  } catch (const UsageError&) {
  }
  if (line.command == nullptr) return;
  for (const auto& option : line.command->options) {
    if (option.valueName.empty()) {
      line.args.Flag(option.name);
      continue;
    }
    for (const auto& value : line.args.Values(option.name)) {
      try {
        if (option.name == "--type") netconnect::host::ParseConnectType(value);
        if (option.valueName == "N" || option.valueName == "SECONDS") line.args.Number(option.name);
      } catch (const UsageError&) {
      }
    }
  }
  // The reader never hands a command more words than it declares.
  if (line.args.Positionals().size() > line.command->positionals.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    ReadValues(netconnect::host::ReadCommandLine(Words(data, size)));
  } catch (const netconnect::host::UsageError&) {
  }
  return 0;
}
