#pragma once
// The help text of `check`, with every check listed from the check table.
#include <string>

namespace netconnect::host::check {
std::string CheckHelp();
}  // namespace netconnect::host::check

namespace netconnect::host {
using check::CheckHelp;
}  // namespace netconnect::host
