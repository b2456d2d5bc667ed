#pragma once
// The table every simulated sibling publishes (<netconnect/contracts/backend_descriptor.h>):
// made-up facts, a block it never reads, and for the three back-ends the states the
// scenarios speak of.

#include <netconnect/contracts/backend_descriptor.h>

namespace netconnect::sim {

inline constexpr NetConnectStateName kSimStates[] = {{0, "disconnected"}, {1, "connecting"}, {2, "connected"}};

// Whether the descriptor lists state names: a connection back-end's reports states.
enum class StateNames { Listed, None };

constexpr NetConnectBackendDescriptor SimDescriptor(const char* role, StateNames states) {
  const bool listed = states == StateNames::Listed;
  return {NETCONNECT_DESCRIPTOR_VERSION,
          sizeof(NetConnectBackendDescriptor),
          role,
          "simulated",
          NETCONNECT_BLOCK_UTF8,
          0,
          listed ? kSimStates : nullptr,
          listed ? static_cast<unsigned>(sizeof kSimStates / sizeof kSimStates[0]) : 0u,
          nullptr,
          0,
          nullptr,
          0};
}

}  // namespace netconnect::sim

// The DescribeBackend entry point of a simulated sibling's library.
#define NCSIM_DESCRIPTOR(role, states)                                                                 \
  namespace {                                                                                          \
  constexpr NetConnectBackendDescriptor kSimDescriptor = netconnect::sim::SimDescriptor(role, states); \
  }                                                                                                    \
  NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend() { return &kSimDescriptor; }
