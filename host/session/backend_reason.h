#pragma once
// Why a connection back-end failed, in its own words: its GetLastError code read through
// the container and told with the text its descriptor gives for it.

#include <string>

#include "host/session/backend_descriptor.h"
#include "platform/container/plugin_container.h"

class INetConnectBase;

namespace netconnect::host {

// The interface of a connection back-end role; null for the other roles or when absent.
INetConnectBase* ConnectionBackend(netconnect::platform::PluginContainer& container, const std::string& role);

// When a back-end is asked for its last error: a descriptor that names no codes may
// belong to one that keeps none.
enum class AskBackend { WhenItNamesCodes, Always };

// The text `descriptor` gives for the last error of the back-end it describes ("error N"
// for a code it names no text for); empty when it answers 0, is not found, or is not asked.
std::string LastErrorText(netconnect::platform::PluginContainer& container, const BackendDescriptor& descriptor,
                          AskBackend ask = AskBackend::WhenItNamesCodes);

}  // namespace netconnect::host
