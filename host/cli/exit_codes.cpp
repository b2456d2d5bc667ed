/*
 * Supplies the table of exit codes and meanings that the help prints, built on the first call and
 * then shared by reference.
 */
#include "host/cli/exit_codes.h"

namespace netconnect::host {

const std::vector<ExitCodeHelp>& ExitCodes() {
  // Codes are text made from the constants, so the table follows a changed number. The last row is
  // a literal: kExitSignalBase plus 2, SIGINT's number, gives 130. Line breaks inside a meaning
  // are split and indented by the help printer.
  static const std::vector<ExitCodeHelp> codes = {
      {std::to_string(kExitOk), "success: the command ran and the operation succeeded (an empty list too)"},
      {std::to_string(kExitFalse),
       "the operation answered false, or what was asked for is missing (a setting, an IMSI)"},
      {std::to_string(kExitUsage),
       "bad usage: unknown command or option, an extra word, a value of the wrong type or out\n"
       "of range, a bad scenario file"},
      {std::to_string(kExitLoadFailure),
       "load failure: a library is missing, is not a shared library, lacks CreatePlugin or\n"
       "ReleasePlugin, answers null or the wrong class id"},
      {std::to_string(kExitError),
       "an exception came out of the plugin or a sibling, or a store could not be read or written"},
      {std::to_string(kExitOutput), "the output could not be written (a full disk, a closed pipe or descriptor)"},
      {"130", "interrupted by Ctrl-C (SIGINT); 128 + N for the signals SIGTERM, SIGHUP and SIGPIPE"},
  };
  return codes;
}

}  // namespace netconnect::host
