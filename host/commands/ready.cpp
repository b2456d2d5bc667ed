// ready: whether the back-end of a connection type is ready, as the service answers it.
#include <netconnect/netconnect.h>

#include <string>

#include "host/commands/commands.h"
#include "host/commands/routed_call.h"

namespace netconnect::host {

int RunReady(Context& ctx) {
  const auto type = RequiredConnectType(ctx);
  if (const std::string why = UnservedReason(ctx, type); !why.empty()) {
    return AnswerRoutedCall(ctx, "ready", type, false, why);
  }
  return AnswerRoutedCall(ctx, "ready", type, ctx.Service().IsReady(type));
}

}  // namespace netconnect::host
