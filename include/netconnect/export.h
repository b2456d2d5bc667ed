#pragma once
// Export macros. Everything is hidden by default (-fvisibility=hidden); these mark
// exactly the names the host and the sibling plugins resolve in our libraries.

#if defined(__GNUC__) || defined(__clang__)
#define NC_VISIBLE __attribute__((visibility("default")))
#else
#define NC_VISIBLE
#endif

// Classes, free functions and data of the NetConnectPlugin library.
#define NETCONNECT_API NC_VISIBLE

// Entry points a loader finds by their plain (unmangled) names.
#define NETCONNECT_ENTRY extern "C" NC_VISIBLE

// Names exported by the common library (libCommon).
#define COMMON_API NC_VISIBLE
