#pragma once
// Runs the contract checks on sibling libraries, each check in a forked child of its own,
// and prints one line (or JSON object) per check and a closing count.

#include <chrono>
#include <string>
#include <vector>

#include "host/cli/output.h"

namespace netconnect::host::check {

struct CheckTarget {
  std::string role;  // "wlan", ...
  std::string path;  // the library to check
};

struct CheckRunOptions {
  std::vector<CheckTarget> targets;
  std::string siblingDir;                   // where the simulated siblings are (the second back-end comes from there)
  std::chrono::milliseconds timeout{5000};  // per check
};

struct CheckTally {
  int passed = 0;
  int failed = 0;
};

CheckTally RunChecks(const CheckRunOptions& options, Output& out);

}  // namespace netconnect::host::check
