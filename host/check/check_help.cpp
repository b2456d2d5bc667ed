/*
 * Builds the help text from a fixed introduction, one line per entry of AllChecks and a few fixed
 * examples. Names, roles and summaries come from the tables, so a new check appears without an
 * edit here, while the default timeout and the exit codes are written out by hand and must be kept
 * in step.
 */
#include "host/check/check_help.h"

#include "host/check/check_case.h"

namespace netconnect::host::check {

namespace {

// The roles a check applies to, read from the role table so a new role shows up here.
std::string AppliesTo(RoleKind kind) {
  // Any is a wildcard in the check table, not the kind of one role, so it is answered before the
  // roles are compared.
  if (kind == RoleKind::Any) return "every role";
  std::string names;
  for (const auto& role : AllRoles()) {
    // The separator goes in front of every name but the first; a kind without roles gives an empty
    // string.
    if (role.kind == kind) names += (names.empty() ? "" : ", ") + role.name;
  }
  return names;
}

}  // namespace

std::string CheckHelp() {
  std::string text =
      "Loads each library given with --backend ROLE=PATH (without any: every simulated sibling) as the\n"
      "container does and runs the contract checks below on it, each in a child process of its own with a\n"
      "timeout (default 5 seconds), so a crash, an abort or a hang is a FAIL line and the run goes on.\n"
      "Prints 'PASS|FAIL ROLE/CHECK: reason' per check, then 'N passed, M failed'; --json gives one object\n"
      "per check. --role ROLE (repeatable) checks only those roles. Exit code 0 when nothing failed, 1\n"
      "otherwise.\n"
      "Checks:\n";
  for (const auto& c : AllChecks()) {
    text += "  " + std::string(c.name) + " (" + AppliesTo(c.kind) + "): " + c.summary + "\n";
  }
  text +=
      "Examples: netconnect-host check\n"
      "          netconnect-host check --role wlan\n"
      "          netconnect-host check --backend wlan=./libmy_wlan.so --json";
  return text;
}

}  // namespace netconnect::host::check
