#pragma once
// netconnect-host's exit codes, one per kind of outcome.
namespace netconnect::host {
inline constexpr int kExitOk = 0;           // the command ran and the operation succeeded
inline constexpr int kExitFalse = 1;        // the operation answered false (or failed softly)
inline constexpr int kExitUsage = 2;        // bad command line or bad input file
inline constexpr int kExitLoadFailure = 3;  // a library could not be loaded or is not a plugin
inline constexpr int kExitError = 4;        // an exception came out of the plugin or a sibling
}  // namespace netconnect::host
