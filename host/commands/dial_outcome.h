#pragma once
// connect --wait: the outcome of a connect as its back-end reports it in events. The
// outcome is the first state of the connect's type past "connecting": "connected" is
// success, any other a failure whose reason is the message that follows it.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "host/cli/command.h"

namespace netconnect::host {

struct DialOutcome {
  enum class Kind { Connected, Failed, None };
  Kind kind = Kind::None;
  std::string message;  // the back-end's message with the outcome; empty when none came
};

// Listens to the events, runs `connect` (the service's Connect) and waits up to `limit`
// (or an interrupt) for the outcome; nullopt when `connect` answered false.
std::optional<DialOutcome> ConnectAndWait(Context& ctx, int type, std::chrono::seconds limit,
                                          const std::function<bool()>& connect);

// "connected", "failed", "none".
const char* DialOutcomeName(DialOutcome::Kind kind);

}  // namespace netconnect::host
