#pragma once
// Names beside the numbers of status and device records: the connection type's name
// (the service defines the types), and the state's name where the back-end is one of
// ours and so its state numbers are defined (the simulated siblings). A back-end of
// someone else's (--backend) keeps its numbers to itself: its state has no name.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/output.h"

namespace netconnect::host {

// "dialup", "wlan", "ndis", "dialup-alt"; "none" for a type that routes nowhere.
std::string ConnectTypeName(int type);

// The type a name above stands for; nullopt for any other text.
std::optional<int> ConnectTypeOfName(const std::string& name);

// Every name above, in that order: what --type offers.
std::vector<std::string> ConnectTypeNames();

// The back-end role that serves `type` ("dialup" for 0 and 4); empty for none.
std::string RoleOfType(int type);

// The state's name, or null when the back-end serving `type` defines none.
// `backends` are the --backend libraries by role.
FieldValue StateName(int type, int state, const std::map<std::string, std::string>& backends);

// The states of the simulated back-ends: 0 disconnected, 1 connecting, 2 connected.
FieldValue SimulatedStateName(int state);

}  // namespace netconnect::host
