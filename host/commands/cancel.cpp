// cancel: cancels the connection attempt of the last type a connect or disconnect used.
#include <netconnect/netconnect.h>

#include <string>

#include "host/commands/commands.h"
#include "host/commands/routed_call.h"

namespace netconnect::host {

int RunCancel(Context& ctx) {
  auto type = ctx.Args().Value("--type");
  INetConnectService& service = ctx.Service();
  // Cancel follows the type of the last connect or disconnect; --type sets it first.
  if (type) {
    const auto t = static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ParseConnectType(*type));
    if (const std::string why = UnservedReason(ctx, t); !why.empty()) {
      return AnswerRoutedCall(ctx, "cancel", t, false, why);
    }
    ConnectBlock block = BlockFor(ctx, t, kDefaultConnectParam);
    service.Connect(block.Data(), t);
  }
  service.CancelConnect();
  ctx.Out().Record({{"operation", std::string("cancel")}, {"result", std::string("sent")}});
  return kExitOk;
}

}  // namespace netconnect::host
