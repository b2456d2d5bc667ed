#pragma once
// Tracing proxies of the interfaces the siblings hand out (back-end, device manager,
// SIM, network information) and of the sinks and listeners the plugin registers with
// them, through which the siblings' events come back up.

#include <netconnect/netconnect_interfaces.h>

#include <memory>

#include "platform/tracing/tracer.h"

namespace netconnect::platform {

// The typed interface a sibling hands out for an interface id.
enum class TracedInterface { Backend, DeviceMgrNotify, Sim, NetworkInfo };

namespace trace {

// A proxy of `raw` (an interface of the given kind) that reports every call through
// `tracer`; `owner` keeps it alive, and the result is the pointer to hand out.
IBaseInterface* MakeSiblingProxy(TracedInterface kind, IBaseInterface* raw, const Tracer& tracer,
                                 std::shared_ptr<void>& owner);

}  // namespace trace
}  // namespace netconnect::platform
