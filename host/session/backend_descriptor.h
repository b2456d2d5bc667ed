#pragma once
// What the host knows of one loaded sibling: its role, library, plugin name, whether
// its facts are real or simulated, the Connect block it reads and the one function that
// builds that block from a user's text, the names of its states and the texts of its
// GetLastError codes. Read from the module's DescribeBackend table where it has one
// (<netconnect/contracts/backend_descriptor.h>); a module without one gets the plain
// defaults: a UTF-8 block, no names, no texts.

#include <netconnect/contracts/backend_descriptor.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/output.h"
#include "host/session/connect_block.h"

namespace netconnect::host {

struct BackendDescriptor {
  std::string role;
  std::string library;
  std::string plugin;           // what its GetPluginName answers
  std::string source = "real";  // "real" or "simulated"
  bool described = false;       // whether the module publishes a table
  int blockFormat = NETCONNECT_BLOCK_UTF8;
  std::size_t blockUnits = 0;  // 0: any length
  std::map<int, std::string> states;
  std::map<int, std::string> errors;
  std::optional<std::string> unavailable;  // why it cannot work on this machine, as it said when asked
  int preference = 0;

  // The state's name; null when the back-end names none for that number.
  FieldValue StateName(int state) const;
  // The text of a GetLastError code; empty for 0 and for codes the back-end names none for.
  std::string ErrorText(int code) const;
  // The block for `text` (UTF-8, as the command line and the page hand it over): in the
  // back-end's format, NUL-terminated and at least blockUnits + 1 units long. Throws
  // UsageError when the text holds more units than the back-end takes.
  ConnectBlock BuildBlock(const std::string& text) const;
};

// A module's table read into `out` (role, source, block, names, texts, availability);
// the problems that make it malformed otherwise, and then `out` is left unchanged.
std::vector<std::string> ReadDescriptorTable(const NetConnectBackendDescriptor* table, BackendDescriptor& out);

}  // namespace netconnect::host
