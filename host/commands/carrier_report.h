#pragma once
// What imsi and roaming share: what the simulated SIM and network-information plugins
// journal of their calls, read back to explain the library's answer, and the answer
// of a plugin exception the library lets through.

#include <netconnect/contracts/siblings.h>

#include <cstddef>
#include <exception>
#include <string>

#include "host/cli/output.h"

namespace netconnect::host {

// What one simulated sibling reported for one call: nothing (not asked, or not a
// simulated plugin), false, an exception, or a text (the IMSI or network code).
struct Report {
  enum class Kind { NotAsked, False, Threw, Text } kind = Kind::NotAsked;
  std::string text;
};

// Where the simulated siblings' journal ends now: the mark ReportOf reads on from.
std::size_t JournalSize();

// The report of the first `op` call of `sibling` at or after journal position `from`.
Report ReportOf(std::size_t from, const char* sibling, const char* op, const char* textPrefix);

// Whether the container answers an interface for the class; false when it throws.
bool Finds(IPluginContainer& container, const char* classId, int interfaceId);

// The library lets the plugins' exceptions through: not an answer, so stderr and exit code 4.
int Threw(Output& out, const char* who, const std::exception& e);

}  // namespace netconnect::host
