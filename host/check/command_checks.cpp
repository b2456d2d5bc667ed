// A back-end's commands return: a host calls them from its own thread and waits.
#include "host/check/check_context.h"

namespace netconnect::host::check {

namespace {

// Both answers make a PASS: the checks below judge whether a call comes back, and the boolean is
// only reported. A FAIL comes from an exception, a crash or the timeout.
std::string Answer(const char* call, bool answer) {
  return std::string(call) + " returned " + (answer ? "true" : "false");
}

// Backend() loads and initialises the library first, so a broken library fails here with the
// loading reason before Connect is tried. The type passed is the role's own, which is -1 for roles
// that are not back-ends; the table below therefore limits this check to RoleKind::Backend.
std::string CheckConnect(CheckContext& ctx) {
  INetConnectBase& backend = ctx.Backend();
  ctx.Step("calling Connect(null, " + std::to_string(ctx.Role().connectType) + ")");
  // The block is the caller's and the back-end's affair; null must be refused, not followed.
  return Answer("Connect(null param)",
                backend.Connect(nullptr, static_cast<NETCONNECT_DATA::_EN_CONNECT_TYPE>(ctx.Role().connectType)));
}

std::string CheckDisconnect(CheckContext& ctx) {
  INetConnectBase& backend = ctx.Backend();
  static const unsigned short kEmpty[1] = {0};
  ctx.Step("calling Disconnect(\"\")");
  return Answer("Disconnect(\"\")", backend.Disconnect(kEmpty));
}

// There is no answer to report, so getting past the call is the whole test.
std::string CheckCancel(CheckContext& ctx) {
  INetConnectBase& backend = ctx.Backend();
  ctx.Step("calling CancelConnect");
  backend.CancelConnect();
  return "CancelConnect returned";
}

std::string CheckIsReady(CheckContext& ctx) {
  INetConnectBase& backend = ctx.Backend();
  ctx.Step("calling IsReady");
  return Answer("IsReady", backend.IsReady());
}

}  // namespace

// Each entry runs in its own child with its own load, so none may rely on a connection or state
// left by the one before.
std::vector<CheckCase> CommandChecks() {
  return {
      {"connect", RoleKind::Backend, "Connect (a null block and the role's type) returns within the timeout",
       CheckConnect},
      {"disconnect", RoleKind::Backend, "Disconnect with an empty name returns within the timeout", CheckDisconnect},
      {"cancel", RoleKind::Backend, "CancelConnect returns within the timeout", CheckCancel},
      {"is-ready", RoleKind::Backend, "IsReady returns within the timeout", CheckIsReady},
  };
}

}  // namespace netconnect::host::check
