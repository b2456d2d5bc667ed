#pragma once
// What connect, disconnect, cancel and ready share: the calls the service routes to the
// back-end of a connection type, the type read from --type, and the answer each prints.

#include <string>

#include "host/cli/command.h"
#include "host/cli/exit_codes.h"
#include "host/session/backend_descriptor.h"

namespace netconnect::host {

// What connect and cancel send when no --param is given.
inline constexpr const char* kDefaultConnectParam = "netconnect-host";

// The --type of the command line; throws UsageError when it is missing or not a type.
NETCONNECT_DATA::_EN_CONNECT_TYPE RequiredConnectType(Context& ctx);

// Prints the record of a routed call; a refusal carries its reason where one is known and
// says why on stderr as well. The result is the exit code.
int AnswerRoutedCall(Context& ctx, const char* op, int type, bool result, const std::string& reason = {});

// The same, with a refusal told in the words of the back-end serving `type`.
int AnswerWithBackendReason(Context& ctx, const char* op, int type, bool result);

// Why nothing serves `type`; empty when a back-end does, or the service answers the type itself.
std::string UnservedReason(Context& ctx, int type);

// The block for `text` in the format of the back-end that serves `type`.
ConnectBlock BlockFor(Context& ctx, int type, const std::string& text);

}  // namespace netconnect::host
