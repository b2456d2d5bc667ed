#pragma once
// netconnect-host's exit codes, one per kind of outcome; ExitCodes() says what each
// means, and help and the man page print that one list.
#include <string>
#include <vector>

namespace netconnect::host {
inline constexpr int kExitOk = 0;            // the command ran and the operation succeeded
inline constexpr int kExitFalse = 1;         // the operation answered false, or what was asked for is missing
inline constexpr int kExitUsage = 2;         // bad command line or bad input file
inline constexpr int kExitLoadFailure = 3;   // a library could not be loaded or is not a plugin
inline constexpr int kExitError = 4;         // an exception came out of the plugin or a sibling
inline constexpr int kExitOutput = 5;        // the output could not be written
inline constexpr int kExitSignalBase = 128;  // 128 + the signal that ended the run (130: Ctrl-C)

struct ExitCodeHelp {
  std::string code;
  std::string meaning;
};
const std::vector<ExitCodeHelp>& ExitCodes();
}  // namespace netconnect::host
