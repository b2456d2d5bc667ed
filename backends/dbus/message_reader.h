#pragma once
// Reads D-Bus messages into Values, and the object-manager shapes (a{oa{sa{sv}}},
// a{sa{sv}}, a{sv}) into maps. Entries of the wrong shape are left out rather than
// failing the whole message: one odd property must not hide the others.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/dbus/dbus_value.h"

struct sd_bus_message;

namespace netconnect::backends::dbus {

using Properties = std::map<std::string, Value, std::less<>>;
using Interfaces = std::map<std::string, Properties, std::less<>>;
using Objects = std::map<std::string, Interfaces, std::less<>>;

// The next complete value of `message`, variants unwrapped; absent at the end of the
// message or its container, or when the message cannot be read.
std::optional<Value> ReadValue(sd_bus_message* message);
// Every remaining value of `message`, in order; stops at the first that cannot be read.
std::vector<Value> ReadAll(sd_bus_message* message);

Properties PropertiesOf(const Value& dict);              // a{sv}
Interfaces InterfacesOf(const Value& dict);              // a{sa{sv}}
Objects ObjectsOf(const Value& dict);                    // a{oa{sa{sv}}}
std::vector<std::string> StringsOf(const Value& array);  // as

}  // namespace netconnect::backends::dbus
