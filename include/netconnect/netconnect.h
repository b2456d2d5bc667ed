#pragma once
// The chief header: everything a host or a sibling plugin needs to talk to the
// NetConnect plugin, its records and its service.

#include <netconnect/export.h>
#include <netconnect/netconnect_interfaces.h>
#include <netconnect/netconnect_records.h>
#include <netconnect/netconnect_types.h>
#include <netconnect/utf16_string.h>
