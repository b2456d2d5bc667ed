// connect: hands the back-end of a connection type its Connect block; with --wait, waits
// for the outcome the back-end reports in events.
#include <netconnect/netconnect.h>

#include <chrono>
#include <string>

#include "host/commands/commands.h"
#include "host/commands/dial_outcome.h"
#include "host/commands/routed_call.h"

namespace netconnect::host {

namespace {

// A day: longer than any dial timeout.
constexpr long long kMaxWaitSeconds = 86400;

// The outcome the back-end reports, or that none came in time.
int ConnectAndAnswerOutcome(Context& ctx, int type, long long seconds, ConnectBlock& block) {
  // Connect runs inside ConnectAndWait, once the listener is in place, so a state reported during
  // the call can still count.
  const auto outcome = ConnectAndWait(ctx, type, std::chrono::seconds(seconds), [&] {
    return ctx.Service().Connect(block.Data(), static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(type));
  });
  // No value means Connect itself answered false, so there was nothing to wait for; the answer is
  // the one a plain connect gives.
  if (!outcome) return AnswerWithBackendReason(ctx, "connect", type, false);
  const bool none = outcome->kind == DialOutcome::Kind::None;
  const std::string message = none ? "no outcome within " + std::to_string(seconds) + " s" : outcome->message;
  // The result field is true even for a failed dial: it tells that Connect accepted the call,
  // while outcome and the exit code tell how the dial ended.
  ctx.Out().Record({{"operation", std::string("connect")},
                    {"type", static_cast<long long>(type)},
                    {"type_name", ConnectTypeName(type)},
                    {"result", true},
                    {"outcome", std::string(DialOutcomeName(outcome->kind))},
                    {"message", message.empty() ? FieldValue(nullptr) : FieldValue(message)}});
  return outcome->kind == DialOutcome::Kind::Connected ? kExitOk : kExitFalse;
}

}  // namespace

int RunConnect(Context& ctx) {
  const auto type = RequiredConnectType(ctx);
  const auto wait = ctx.Args().Number("--wait");
  // Checked before the service is called, so a bad --wait starts no dial.
  if (wait && (*wait < 1 || *wait > kMaxWaitSeconds)) {
    throw UsageError("--wait needs a number of seconds from 1 to " + std::to_string(kMaxWaitSeconds));
  }
  // A non-empty reason ends the command here, without a call to Connect.
  if (const std::string why = UnservedReason(ctx, type); !why.empty()) {
    return AnswerRoutedCall(ctx, "connect", type, false, why);
  }
  ConnectBlock block = BlockFor(ctx, type, ctx.Args().Value("--param").value_or(kDefaultConnectParam));
  if (wait) return ConnectAndAnswerOutcome(ctx, type, *wait, block);
  // Without --wait the answer is what Connect returned; for a dial-up type true means only that
  // the dial started, hence the note.
  const bool started = ctx.Service().Connect(block.Data(), type);
  if (started && type == NETCONNECT_DATA::CONNECT_TYPE_DIALUP) {
    ctx.Out().Note(
        "The dial goes on after this command ends; its outcome arrives as events (watch shows them, "
        "connect --wait SECONDS waits for it).");
  }
  return AnswerWithBackendReason(ctx, "connect", type, started);
}

}  // namespace netconnect::host
