// disconnect: asks the back-end of a connection type to disconnect the profile --name names.
#include <netconnect/netconnect.h>

#include <string>

#include "host/commands/commands.h"
#include "host/commands/routed_call.h"

namespace netconnect::host {

int RunDisconnect(Context& ctx) {
  const auto type = RequiredConnectType(ctx);
  if (const std::string why = UnservedReason(ctx, type); !why.empty()) {
    return AnswerRoutedCall(ctx, "disconnect", type, false, why);
  }
  const auto name = netconnect::FromUtf8(ctx.Args().Value("--name").value_or(""));
  return AnswerWithBackendReason(ctx, "disconnect", type, ctx.Service().Disconnect(name.c_str(), type));
}

}  // namespace netconnect::host
