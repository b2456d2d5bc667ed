/*
 * Converts connection types between number, name and serving role. The name functions scan one
 * table, so reading a name, writing it and listing the names agree, while the role mapping is a
 * separate switch that a new type must also be added to.
 */
#include "host/cli/connection_names.h"

#include <netconnect/netconnect.h>

namespace netconnect::host {

namespace {

struct NamedType {
  const char* name;
  int type;
};

// The one table of type names: read by --type, written beside every type number.
constexpr NamedType kNamedTypes[] = {
    {"dialup", NETCONNECT_DATA::CONNECT_TYPE_DIALUP},
    {"wlan", NETCONNECT_DATA::CONNECT_TYPE_WLAN},
    {"ndis", NETCONNECT_DATA::CONNECT_TYPE_NDIS},
    {"dialup-alt", NETCONNECT_DATA::CONNECT_TYPE_DIALUP_ALT},
};

}  // namespace

std::string ConnectTypeName(int type) {
  for (const auto& named : kNamedTypes) {
    if (named.type == type) return named.name;
  }
  return "none";
}

// The match is exact and case-sensitive: "wlan" is found, "WLAN" gives nullopt.
std::optional<int> ConnectTypeOfName(const std::string& name) {
  for (const auto& named : kNamedTypes) {
    if (name == named.name) return named.type;
  }
  return std::nullopt;
}

std::vector<std::string> ConnectTypeNames() {
  std::vector<std::string> names;
  for (const auto& named : kNamedTypes) names.emplace_back(named.name);
  return names;
}

std::string RoleOfType(int type) {
  switch (type) {
    case 0:
    case 4:
      return "dialup";
    case 1:
      return "wlan";
    case 2:
      return "ndis";
    default:
      return {};
  }
}

}  // namespace netconnect::host
