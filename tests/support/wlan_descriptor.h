/*
 * Provides one macro that defines a constant descriptor table and the DescribeBackend function
 * that returns its address. The version, size, "wlan" name and block encoding are fixed, while the
 * source and the state and error tables come from the caller.
 */
#pragma once
// The DescribeBackend entry point of a test's WLAN back-end, from the parts of its table
// that tell one test library from another.

#include <netconnect/contracts/backend_descriptor.h>

// Use it once in a source file and at global scope, since a second use would define kDescriptor
// and DescribeBackend again. The arguments must be constant expressions because the table is
// constexpr. The counts are taken as given, so they must match their arrays.
#define NC_TEST_WLAN_DESCRIPTOR(source, states, stateCount, errors, errorCount)             \
  namespace {                                                                               \
  constexpr NetConnectBackendDescriptor kDescriptor = {NETCONNECT_DESCRIPTOR_VERSION,       \
                                                       sizeof(NetConnectBackendDescriptor), \
                                                       "wlan",                              \
                                                       source,                              \
                                                       NETCONNECT_BLOCK_UTF8,               \
                                                       0,                                   \
                                                       states,                              \
                                                       stateCount,                          \
                                                       errors,                              \
                                                       errorCount,                          \
                                                       nullptr,                             \
                                                       0};                                  \
  }                                                                                         \
  NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend() { return &kDescriptor; }
