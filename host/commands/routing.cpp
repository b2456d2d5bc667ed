// connect, disconnect, cancel and ready: the commands the service routes to a back-end.
#include <netconnect/netconnect.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/commands/commands.h"
#include "host/commands/dial_outcome.h"
#include "host/session/backend_reason.h"

namespace netconnect::host {

namespace {

// A day: longer than any dial timeout.
constexpr long long kMaxWaitSeconds = 86400;
// What connect and cancel send when no --param is given.
constexpr const char* kDefaultParam = "netconnect-host";

NETCONNECT_DATA::_EN_CONNECT_TYPE RequiredType(Context& ctx) {
  auto type = ctx.Args().Value("--type");
  if (!type) throw UsageError("missing --type (dialup, wlan, ndis, dialup-alt or a number)");
  return static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ParseConnectType(*type));
}

// The record of a routed call; a refusal carries its reason where one is known, and says
// why on stderr as well.
int Answer(Context& ctx, const char* op, int type, bool result, const std::string& reason = {}) {
  std::vector<Field> fields = {{"operation", std::string(op)},
                               {"type", static_cast<long long>(type)},
                               {"type_name", ConnectTypeName(type)},
                               {"result", result}};
  if (!reason.empty()) fields.push_back({"reason", reason});
  ctx.Out().Record(fields);
  if (result) return kExitOk;
  const std::string why = !reason.empty()            ? reason
                          : RoleOfType(type).empty() ? "type " + std::to_string(type) + " routes to no back-end"
                                                     : "the " + RoleOfType(type) + " back-end answered false";
  ctx.Out().Error(std::string(op) + ": " + why, kExitFalse);
  return kExitFalse;
}

// Why the back-end serving `type` refused, in its own words.
std::string RefusalReason(Context& ctx, int type) {
  const BackendDescriptor* descriptor = ctx.Backends().ForType(type);
  const std::string text = descriptor ? LastErrorText(ctx.Session().Container(), *descriptor) : std::string();
  return text.empty() ? text : "the " + descriptor->role + " back-end says: " + text;
}

int AnswerWithReason(Context& ctx, const char* op, int type, bool result) {
  return Answer(ctx, op, type, result, result ? std::string() : RefusalReason(ctx, type));
}

// Why nothing serves `type`; empty when a back-end does, or the service answers the type itself.
std::string Unserved(Context& ctx, int type) {
  const std::string role = RoleOfType(type);
  if (role.empty()) return {};
  const auto absent = ctx.Backends().Absence(role);
  return absent ? NoBackendText(role, *absent) : std::string();
}

// The block for `text` in the format of the back-end that serves `type`.
ConnectBlock BlockFor(Context& ctx, int type, const std::string& text) {
  const BackendDescriptor* descriptor = ctx.Backends().ForType(type);
  return descriptor != nullptr ? descriptor->BuildBlock(text) : BackendDescriptor{}.BuildBlock(text);
}

}  // namespace

// connect --wait: the outcome the back-end reports, or that none came in time.
int ConnectAndAnswerOutcome(Context& ctx, int type, long long seconds, ConnectBlock& block) {
  const auto outcome = ConnectAndWait(ctx, type, std::chrono::seconds(seconds), [&] {
    return ctx.Service().Connect(block.Data(), static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(type));
  });
  if (!outcome) return AnswerWithReason(ctx, "connect", type, false);
  const bool none = outcome->kind == DialOutcome::Kind::None;
  const std::string message = none ? "no outcome within " + std::to_string(seconds) + " s" : outcome->message;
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
  const auto wait = ctx.Args().Number("--wait");
  if (wait && (*wait < 1 || *wait > kMaxWaitSeconds)) {
    throw UsageError("--wait needs a number of seconds from 1 to " + std::to_string(kMaxWaitSeconds));
  }
  if (const std::string why = Unserved(ctx, type); !why.empty()) return Answer(ctx, "connect", type, false, why);
  ConnectBlock block = BlockFor(ctx, type, ctx.Args().Value("--param").value_or(kDefaultParam));
  if (wait) return ConnectAndAnswerOutcome(ctx, type, *wait, block);
  const bool started = ctx.Service().Connect(block.Data(), type);
  if (started && type == NETCONNECT_DATA::CONNECT_TYPE_DIALUP) {
    ctx.Out().Note(
        "The dial goes on after this command ends; its outcome arrives as events (watch shows them, "
        "connect --wait SECONDS waits for it).");
  }
  return AnswerWithReason(ctx, "connect", type, started);
}

int RunDisconnect(Context& ctx) {
  const auto type = RequiredType(ctx);
  if (const std::string why = Unserved(ctx, type); !why.empty()) return Answer(ctx, "disconnect", type, false, why);
  const auto name = netconnect::FromUtf8(ctx.Args().Value("--name").value_or(""));
  return AnswerWithReason(ctx, "disconnect", type, ctx.Service().Disconnect(name.c_str(), type));
}

int RunCancel(Context& ctx) {
  auto type = ctx.Args().Value("--type");
  INetConnectService& service = ctx.Service();
  // Cancel follows the type of the last connect or disconnect; --type sets it first.
  if (type) {
    const auto t = static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ParseConnectType(*type));
    if (const std::string why = Unserved(ctx, t); !why.empty()) return Answer(ctx, "cancel", t, false, why);
    ConnectBlock block = BlockFor(ctx, t, kDefaultParam);
    service.Connect(block.Data(), t);
  }
  service.CancelConnect();
  ctx.Out().Record({{"operation", std::string("cancel")}, {"result", std::string("sent")}});
  return kExitOk;
}

int RunReady(Context& ctx) {
  const auto type = RequiredType(ctx);
  if (const std::string why = Unserved(ctx, type); !why.empty()) return Answer(ctx, "ready", type, false, why);
  return Answer(ctx, "ready", type, ctx.Service().IsReady(type));
}

}  // namespace netconnect::host
