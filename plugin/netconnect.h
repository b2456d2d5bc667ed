#pragma once
// The chief header: everything a host or a sibling plugin needs to talk to the
// NetConnect plugin, its records and its service.

#include "plugin/export.h"
#include "plugin/netconnect_interfaces.h"
#include "plugin/netconnect_records.h"
#include "plugin/netconnect_types.h"
#include "plugin/utf16_string.h"
