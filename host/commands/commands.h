#pragma once
// Entry functions of the commands, each in a file of host/commands/ (serve in
// host/serve/), listed in cli/command_table.cpp.
#include "host/cli/command.h"
#include "host/cli/exit_codes.h"

namespace netconnect::host {
int RunIdentity(Context& ctx);
int RunConnect(Context& ctx);
int RunDisconnect(Context& ctx);
int RunCancel(Context& ctx);
int RunReady(Context& ctx);
int RunStatus(Context& ctx);
int RunDevices(Context& ctx);
int RunImsi(Context& ctx);
int RunRoaming(Context& ctx);
int RunFeatures(Context& ctx);
int RunSettings(Context& ctx);
int RunConvert(Context& ctx);
int RunWatch(Context& ctx);
int RunRecord(Context& ctx);
int RunTour(Context& ctx);
int RunParam(Context& ctx);
int RunHelp(Context& ctx);
int RunCheck(Context& ctx);
int RunServe(Context& ctx);
}  // namespace netconnect::host
