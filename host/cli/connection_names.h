#pragma once
// The names of the connection types (the service defines them) and the role that serves
// each. A state's name is the serving back-end's own (BackendDescriptor::StateName).

#include <optional>
#include <string>
#include <vector>

namespace netconnect::host {

// "dialup", "wlan", "ndis", "dialup-alt"; "none" for a type that routes nowhere.
std::string ConnectTypeName(int type);

// The type a name above stands for; nullopt for any other text.
std::optional<int> ConnectTypeOfName(const std::string& name);

// Every name above, in that order: what --type offers.
std::vector<std::string> ConnectTypeNames();

// The back-end role that serves `type` ("dialup" for 0 and 4); empty for none.
std::string RoleOfType(int type);

}  // namespace netconnect::host
