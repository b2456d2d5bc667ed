#pragma once
// The fields each command's results may carry: what -f chooses from, what -f help lists
// and what the completion offers after -f.

#include <string>
#include <vector>

namespace netconnect::host {

// In the order the command writes them; empty for a command that prints no fields.
std::vector<std::string> CommandFields(const std::string& command);

// The columns of status and devices (commands/records.cpp), names beside the numbers included.
std::vector<std::string> StatusFields();
std::vector<std::string> DeviceFields();

}  // namespace netconnect::host
