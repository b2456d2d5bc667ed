// connect, disconnect, cancel and ready: the commands the service routes to a back-end.
#include <netconnect/contracts/siblings.h>
#include <netconnect/netconnect.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "backends/common/host_facts.h"
#include "host/commands.h"
#include "host/dial_outcome.h"

namespace netconnect::host {

namespace {

// A day: longer than any dial timeout.
constexpr long long kMaxWaitSeconds = 86400;

// A number is cast without comparing it with the named types, so a type that has no name still
// reaches the service, and Answer can then report that it routes nowhere.
NETCONNECT_DATA::_EN_CONNECT_TYPE RequiredType(Context& ctx) {
  auto type = ctx.Args().Value("--type");
  if (!type) throw UsageError("missing --type (dialup, wlan, ndis, dialup-alt or a number)");
  return static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ParseConnectType(*type));
}

// The record goes out for a false result too, so a script finds its answer on the output stream
// either way; the reason follows on stderr and the exit code is kExitFalse.
int Answer(Context& ctx, const char* op, int type, bool result) {
  ctx.Out().Record({{"operation", std::string(op)},
                    {"type", static_cast<long long>(type)},
                    {"type_name", ConnectTypeName(type)},
                    {"result", result}});
  if (result) return kExitOk;
  // An empty role name means that no back-end serves the type, which tells a routing miss from a
  // back-end that refused.
  const std::string why = RoleOfType(type).empty() ? "type " + std::to_string(type) + " routes to no back-end"
                                                   : "the " + RoleOfType(type) + " back-end answered false";
  ctx.Out().Error(std::string(op) + ": " + why, kExitFalse);
  return kExitFalse;
}

}  // namespace

// The real network back-end reads its block as a UTF-16 interface name and says why it
// refused through its GetLastError.
bool RealNdis(Context& ctx, int type) {
  // Needs an explicit --backend binding for ndis; the key is in lower case because
  // SessionOptionsOf stores roles that way. Without a binding the answer is false and the block is
  // passed on as plain bytes.
  const auto ndis = ctx.Options().backends.find("ndis");
  return type == NETCONNECT_DATA::CONNECT_TYPE_NDIS && ndis != ctx.Options().backends.end() &&
         netconnect::backends::IsRealNdisBackend(ndis->second);
}

// Adds the back-end's own reason on stderr before the usual answer. It is asked only after a false
// result from the real network back-end; when the interface is not found or has no text for its
// error, Answer alone speaks.
int AnswerWithReason(Context& ctx, const char* op, int type, bool result) {
  IBaseInterface* found = nullptr;
  if (!result && RealNdis(ctx, type) &&
      ctx.Session().Container().QueryPluginInterface(sibling_ids::kNdisClassId, sibling_ids::kNdisInterfaceId,
                                                     &found) &&
      found != nullptr) {
    if (const char* reason = netconnect::backends::NdisErrorText(found->GetLastError())) {
      std::fprintf(stderr, "netconnect-host: the network back-end says: %s\n", reason);
    }
  }
  return Answer(ctx, op, type, result);
}

// connect --wait: the outcome the back-end reports, or that none came in time.
int ConnectAndAnswerOutcome(Context& ctx, int type, long long seconds, std::string param) {
  // `param` is a copy owned by this function because Connect takes a pointer to writable
  // characters; the callback passes that same buffer.
  const auto outcome = ConnectAndWait(ctx, type, std::chrono::seconds(seconds), [&] {
    return ctx.Service().Connect(param.data(), static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(type));
  });
  // An empty optional is answered like a refused connect. Running out of time is a different case:
  // an outcome of kind None.
  if (!outcome) return Answer(ctx, "connect", type, false);
  const bool none = outcome->kind == DialOutcome::Kind::None;
  const std::string message = none ? "no outcome within " + std::to_string(seconds) + " s" : outcome->message;
  // "result" is true because the connect was accepted; "outcome" tells how it ended. With --wait 5
  // and no report, the message is "no outcome within 5 s" and the exit code kExitFalse, as for
  // every kind but Connected.
  ctx.Out().Record({{"operation", std::string("connect")},
                    {"type", static_cast<long long>(type)},
                    {"type_name", ConnectTypeName(type)},
                    {"result", true},
                    {"outcome", std::string(DialOutcomeName(outcome->kind))},
                    {"message", message.empty() ? FieldValue(nullptr) : FieldValue(message)}});
  return outcome->kind == DialOutcome::Kind::Connected ? kExitOk : kExitFalse;
}

int RunConnect(Context& ctx) {
  const auto type = RequiredType(ctx);
  const std::string block = ctx.Args().Value("--param").value_or("netconnect-host");
  const auto wait = ctx.Args().Number("--wait");
  // Checked before the service is first used, so a bad number never leaves a dial running. 86400
  // is accepted, 86401 refused.
  if (wait && (*wait < 1 || *wait > kMaxWaitSeconds)) {
    throw UsageError("--wait needs a number of seconds from 1 to " + std::to_string(kMaxWaitSeconds));
  }
  if (RealNdis(ctx, type)) {
    // The real network back-end expects UTF-16, so the UTF-8 argument is converted into a local
    // buffer that Connect can be given as writable.
    auto name = netconnect::FromUtf8(block);
    return AnswerWithReason(ctx, "connect", type, ctx.Service().Connect(name.data(), type));
  }
  // The block is opaque to the service; back-ends of ours do not read it either.
  if (wait) return ConnectAndAnswerOutcome(ctx, type, *wait, block);
  std::string param = block;
  const bool started = ctx.Service().Connect(param.data(), type);
  // For a dial-up, true says only that the dial has started, hence the remark. Note drops it in
  // JSON and terse mode.
  if (started && type == NETCONNECT_DATA::CONNECT_TYPE_DIALUP) {
    ctx.Out().Note(
        "The dial goes on after this command ends; its outcome arrives as events (watch shows them, "
        "connect --wait SECONDS waits for it).");
  }
  return Answer(ctx, "connect", type, started);
}

int RunDisconnect(Context& ctx) {
  const auto type = RequiredType(ctx);
  // A missing --name is passed as an empty string, not as a null pointer.
  const auto name = netconnect::FromUtf8(ctx.Args().Value("--name").value_or(""));
  return AnswerWithReason(ctx, "disconnect", type, ctx.Service().Disconnect(name.c_str(), type));
}

// Unlike the other commands here, --type is optional: without it the cancel goes out with no
// connect before it.
int RunCancel(Context& ctx) {
  auto type = ctx.Args().Value("--type");
  INetConnectService& service = ctx.Service();
  // Cancel follows the type of the last connect or disconnect; --type sets it first.
  if (type) {
    // An unreadable type throws here, before either request is sent.
    const auto t = static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ParseConnectType(*type));
    std::string param = "netconnect-host";
    service.Connect(param.data(), t);
  }
  // Sent whatever the Connect above returned. The record therefore says "sent", not whether
  // something was cancelled, and the exit code is kExitOk.
  service.CancelConnect();
  ctx.Out().Record({{"operation", std::string("cancel")}, {"result", std::string("sent")}});
  return kExitOk;
}

// A false answer also gives kExitFalse and a reason on stderr, so a script can test the exit code
// alone.
int RunReady(Context& ctx) {
  const auto type = RequiredType(ctx);
  return Answer(ctx, "ready", type, ctx.Service().IsReady(type));
}

}  // namespace netconnect::host
