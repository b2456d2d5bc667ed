/*
 * Turns the true or false of a call routed by connection type into a record, an error text and an
 * exit code. A command gets its type from RequiredConnectType, can ask UnservedReason before
 * calling the service, and ends in AnswerRoutedCall, directly or through AnswerWithBackendReason.
 */
#include "host/commands/routed_call.h"

#include <netconnect/netconnect.h>

#include <vector>

#include "host/session/backend_reason.h"

namespace netconnect::host {

namespace {

// Why the back-end serving `type` refused, in its own words.
std::string RefusalReason(Context& ctx, int type) {
  const BackendDescriptor* descriptor = ctx.Backends().ForType(type);
  const std::string text = descriptor ? LastErrorText(ctx.Session().Container(), *descriptor) : std::string();
  // The descriptor is only read when the text is not empty, which implies that it was found.
  return text.empty() ? text : "the " + descriptor->role + " back-end says: " + text;
}

}  // namespace

NETCONNECT_DATA::_EN_CONNECT_TYPE RequiredConnectType(Context& ctx) {
  auto type = ctx.Args().Value("--type");
  if (!type) throw UsageError("missing --type (dialup, wlan, ndis, dialup-alt or a number)");
  return static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ParseConnectType(*type));
}

// The record goes out before the error, so a false result is still printed as data; "reason" is
// left out when empty.
int AnswerRoutedCall(Context& ctx, const char* op, int type, bool result, const std::string& reason) {
  std::vector<Field> fields = {{"operation", std::string(op)},
                               {"type", static_cast<long long>(type)},
                               {"type_name", ConnectTypeName(type)},
                               {"result", result}};
  if (!reason.empty()) fields.push_back({"reason", reason});
  ctx.Out().Record(fields);
  if (result) return kExitOk;
  // The given reason wins; without one, a type with no role is told apart from a back-end that
  // answered false.
  const std::string why = !reason.empty()            ? reason
                          : RoleOfType(type).empty() ? "type " + std::to_string(type) + " routes to no back-end"
                                                     : "the " + RoleOfType(type) + " back-end answered false";
  ctx.Out().Error(std::string(op) + ": " + why, kExitFalse);
  return kExitFalse;
}

int AnswerWithBackendReason(Context& ctx, const char* op, int type, bool result) {
  return AnswerRoutedCall(ctx, op, type, result, result ? std::string() : RefusalReason(ctx, type));
}

// Empty has two meanings: the role is served, or the type has no role. In the second case
// AnswerRoutedCall words the failure.
std::string UnservedReason(Context& ctx, int type) {
  const std::string role = RoleOfType(type);
  if (role.empty()) return {};
  const auto absent = ctx.Backends().Absence(role);
  return absent ? NoBackendText(role, *absent) : std::string();
}

// A type without a back-end gets the block a default descriptor builds.
ConnectBlock BlockFor(Context& ctx, int type, const std::string& text) {
  const BackendDescriptor* descriptor = ctx.Backends().ForType(type);
  return descriptor != nullptr ? descriptor->BuildBlock(text) : BackendDescriptor{}.BuildBlock(text);
}

}  // namespace netconnect::host
