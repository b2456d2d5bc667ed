// connect, disconnect, cancel and ready: the commands the service routes to a back-end.
#include <netconnect/netconnect.h>

#include "host/commands.h"

namespace netconnect::host {

namespace {

NETCONNECT_DATA::_EN_CONNECT_TYPE RequiredType(Context& ctx) {
  auto type = ctx.Args().Value("--type");
  if (!type) throw UsageError("missing --type (dialup, wlan, ndis, dialup-alt or a number)");
  return static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ParseConnectType(*type));
}

int Answer(Context& ctx, const char* op, int type, bool result) {
  ctx.Out().Record({{"operation", std::string(op)},
                    {"type", static_cast<long long>(type)},
                    {"type_name", ConnectTypeName(type)},
                    {"result", result}});
  return result ? kExitOk : kExitFalse;
}

}  // namespace

int RunConnect(Context& ctx) {
  const auto type = RequiredType(ctx);
  const std::string block = ctx.Args().Value("--param").value_or("netconnect-host");
  // The block is opaque to the service; back-ends of ours do not read it either.
  std::string param = block;
  return Answer(ctx, "connect", type, ctx.Service().Connect(param.data(), type));
}

int RunDisconnect(Context& ctx) {
  const auto type = RequiredType(ctx);
  const auto name = netconnect::FromUtf8(ctx.Args().Value("--name").value_or(""));
  return Answer(ctx, "disconnect", type, ctx.Service().Disconnect(name.c_str(), type));
}

int RunCancel(Context& ctx) {
  auto type = ctx.Args().Value("--type");
  INetConnectService& service = ctx.Service();
  // Cancel follows the type of the last connect or disconnect; --type sets it first.
  if (type) {
    const auto t = static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ParseConnectType(*type));
    std::string param = "netconnect-host";
    service.Connect(param.data(), t);
  }
  service.CancelConnect();
  ctx.Out().Record({{"operation", std::string("cancel")}, {"result", std::string("sent")}});
  return kExitOk;
}

int RunReady(Context& ctx) {
  const auto type = RequiredType(ctx);
  return Answer(ctx, "ready", type, ctx.Service().IsReady(type));
}

}  // namespace netconnect::host
