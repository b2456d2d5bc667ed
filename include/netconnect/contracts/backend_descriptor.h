#pragma once
/* How a sibling module describes itself to the host: an optional entry point,
 * DescribeBackend, that hands out one constant table. With it the host knows the role
 * the module serves, whether it reports real facts or simulated ones, the block its
 * Connect reads, the names of its state numbers and the texts of its GetLastError
 * codes. A module without it still loads; the host then sends its Connect a UTF-8 text
 * and shows its numbers unnamed (docs/backend-descriptor.md).
 *
 * The table is plain C, so a back-end in any language can publish one:
 *
 *   static const NetConnectStateName kStates[] = {{0, "down"}, {2, "up"}};
 *   static const NetConnectBackendDescriptor kDescriptor = {
 *       NETCONNECT_DESCRIPTOR_VERSION, sizeof(NetConnectBackendDescriptor), "ndis", "real",
 *       NETCONNECT_BLOCK_UTF16, 15, kStates, 2, NULL, 0, NULL, 0};
 *   NETCONNECT_DESCRIPTOR_ENTRY const NetConnectBackendDescriptor* DescribeBackend(void) {
 *     return &kDescriptor;
 *   }
 *
 * Contract: DescribeBackend may be called before CreatePlugin and after ReleasePlugin,
 * from any thread, any number of times; it answers the same table each time, and the
 * table and every text it points to live as long as the module stays loaded. */

/* A C header, so C's spellings throughout.
 * NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using,modernize-redundant-void-arg) */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The table's layout version; a host reads the members of the versions it knows. */
#define NETCONNECT_DESCRIPTOR_VERSION 1u

/* The name under which the host looks the entry point up with dlsym. */
#define NETCONNECT_DESCRIPTOR_SYMBOL "DescribeBackend"

/* What Connect's `param` points to. The host builds it from the user's text (--param,
 * the page's field) and keeps it alive for the call. */
enum NetConnectBlockFormat {
  /* The text as UTF-8 bytes and a NUL byte. */
  NETCONNECT_BLOCK_UTF8 = 0,
  /* The text as UTF-16 units and a NUL unit. */
  NETCONNECT_BLOCK_UTF16 = 1
};

typedef struct NetConnectStateName {
  int32_t state;
  const char* name; /* UTF-8, not empty */
} NetConnectStateName;

typedef struct NetConnectErrorText {
  int32_t code;     /* a value GetLastError answers; never 0, which means no error */
  const char* text; /* UTF-8, not empty: why the last call failed, for a person */
} NetConnectErrorText;

typedef struct NetConnectBackendDescriptor {
  uint32_t version;    /* NETCONNECT_DESCRIPTOR_VERSION */
  uint32_t size;       /* sizeof(struct NetConnectBackendDescriptor) of the module's build */
  const char* role;    /* "dialup", "wlan", "ndis", "devicemgr", "sim" or "netinfo" */
  const char* source;  /* "real": what the module reports is this machine's; "simulated": made up */
  int32_t blockFormat; /* an enum NetConnectBlockFormat */
  /* The most units (bytes for UTF-8) of text the block may hold before its NUL; 0: any.
   * The host refuses a longer text, and never builds a block shorter than this many
   * units and the NUL, so a back-end may read that far whatever the text. */
  uint32_t blockUnits;
  const struct NetConnectStateName* states; /* stateCount entries, each state once */
  uint32_t stateCount;
  const struct NetConnectErrorText* errors; /* errorCount entries, each code once */
  uint32_t errorCount;
  /* Null, or a function answering null when the back-end can work on this machine and
   * otherwise why not, naming what would make it work ("no modem port is set (settings
   * modem port, or NETCONNECT_MODEM_PORT)"). The host asks it before it loads the module
   * for --real, and leaves the role to another back-end, or absent, when it answers a text. */
  const char* (*unavailable)(void);
  /* Among available modules of one role and source, the host loads the highest. */
  int32_t preference;
} NetConnectBackendDescriptor;

typedef const struct NetConnectBackendDescriptor* (*NetConnectDescribeBackendFn)(void);

#if defined(__GNUC__) || defined(__clang__)
#define NETCONNECT_DESCRIPTOR_VISIBLE __attribute__((visibility("default")))
#else
#define NETCONNECT_DESCRIPTOR_VISIBLE
#endif
#ifdef __cplusplus
#define NETCONNECT_DESCRIPTOR_ENTRY extern "C" NETCONNECT_DESCRIPTOR_VISIBLE
#else
#define NETCONNECT_DESCRIPTOR_ENTRY NETCONNECT_DESCRIPTOR_VISIBLE
#endif

#ifdef __cplusplus
}
#endif
/* NOLINTEND(modernize-deprecated-headers,modernize-use-using,modernize-redundant-void-arg) */
