/*
 * Turns the table a back-end module hands over into a BackendDescriptor, and answers look-ups from
 * that copy. ReadDescriptorTable checks the version and size before it reads any other member,
 * then gathers further problems in one list and fills its output only when that list stays empty.
 * StateName, ErrorText and BuildBlock work from the filled descriptor and never go back to the
 * table.
 */
#include "host/session/backend_descriptor.h"

#include <cstddef>
#include <cstring>

#include "host/cli/command_line.h"
#include "host/session/sibling_set.h"

namespace netconnect::host {

namespace {

// More entries than any back-end names: a count past it is a stray number, not a table.
constexpr std::uint32_t kMaxEntries = 4096;
// The first layout's size: a module built against it carries at least these members.
constexpr std::size_t kVersion1Size = offsetof(NetConnectBackendDescriptor, preference) + sizeof(std::int32_t);

// Null and "" both count as missing text.
bool Text(const char* text) { return text != nullptr && text[0] != '\0'; }

// Entries of a {number, text} array: each number once, each text present. `what` names
// the array in a problem ("state", "error code").
template <typename Entry, typename Number, typename TextOf>
std::map<int, std::string> ReadEntries(const Entry* entries, std::uint32_t count, const char* what, Number number,
                                       TextOf textOf, bool zeroAllowed, std::vector<std::string>& problems) {
  std::map<int, std::string> read;
  if (count == 0) return read;
  // Tested before the first entry is touched, so a stray count can't lead the loop far past the
  // array: 4096 is still read, 4097 is refused.
  if (count > kMaxEntries) {
    problems.push_back(std::string("it counts ") + std::to_string(count) + " " + what + " entries, more than " +
                       std::to_string(kMaxEntries));
    return read;
  }
  if (entries == nullptr) {
    problems.push_back(std::string("it counts ") + std::to_string(count) + " " + what + " entries but points to none");
    return read;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const int n = number(entries[i]);
    const char* text = textOf(entries[i]);
    if (!zeroAllowed && n == 0) problems.push_back(std::string(what) + " 0 means no error and takes no text");
    if (!Text(text)) problems.push_back(std::string(what) + " " + std::to_string(n) + " has no text");
    // A missing text is stored as "", since a string can't be built from null; its number still
    // takes a place, so a repeat is noticed. With {3, "a"} and {3, "b"} the map keeps "a" and the
    // problem reads "state 3 is named twice".
    if (!read.emplace(n, Text(text) ? text : "").second) {
      problems.push_back(std::string(what) + " " + std::to_string(n) + " is named twice");
    }
  }
  return read;
}

}  // namespace

// A state the table doesn't name gives a null value, not an empty text.
FieldValue BackendDescriptor::StateName(int state) const {
  const auto named = states.find(state);
  return named == states.end() ? FieldValue(nullptr) : FieldValue(named->second);
}

// An unnamed code gives "". So does 0 after a successful read, because ReadEntries refuses an
// entry for it.
std::string BackendDescriptor::ErrorText(int code) const {
  const auto named = errors.find(code);
  return named == errors.end() ? std::string() : named->second;
}

ConnectBlock BackendDescriptor::BuildBlock(const std::string& text) const {
  ConnectBlock block(text, blockFormat, blockUnits);
  // A limit of 0 means no limit is checked here. The count is in units of the block's format, and
  // a text of exactly blockUnits units passes.
  if (blockUnits != 0 && block.TextUnits() > blockUnits) {
    throw UsageError("--param holds " + std::to_string(block.TextUnits()) + " " + ConnectBlock::UnitName(blockFormat) +
                     "; the " + role + " back-end " + (plugin.empty() ? "" : plugin + " ") + "takes at most " +
                     std::to_string(blockUnits));
  }
  return block;
}

std::vector<std::string> ReadDescriptorTable(const NetConnectBackendDescriptor* table, BackendDescriptor& out) {
  std::vector<std::string> problems;
  if (table == nullptr) return {"DescribeBackend answered null"};
  if (table->version < 1) return {"its version is " + std::to_string(table->version) + ", not 1 or later"};
  // Only a smaller size is refused: a larger table still begins with the members of version 1, and
  // nothing past them is read.
  if (table->size < kVersion1Size) {
    return {"its size is " + std::to_string(table->size) + " bytes, fewer than the " + std::to_string(kVersion1Size) +
            " of version 1"};
  }
  // Works on a copy of `out`, so a refused table leaves the caller's descriptor as it was, and
  // members not set below, such as plugin, keep their values.
  BackendDescriptor read = out;
  if (!Text(table->role) || !IsSiblingRole(table->role)) {
    problems.push_back("its role is " + (table->role ? "'" + std::string(table->role) + "'" : std::string("null")) +
                       ", not one of " + SiblingRoleNames());
  } else {
    read.role = table->role;
  }
  if (table->source == nullptr ||
      (std::strcmp(table->source, "real") != 0 && std::strcmp(table->source, "simulated") != 0)) {
    problems.push_back("its source is " +
                       (table->source ? "'" + std::string(table->source) + "'" : std::string("null")) +
                       ", not real or simulated");
  } else {
    read.source = table->source;
  }
  if (table->blockFormat != NETCONNECT_BLOCK_UTF8 && table->blockFormat != NETCONNECT_BLOCK_UTF16) {
    problems.push_back("its block format is " + std::to_string(table->blockFormat) + ", not 0 (UTF-8) or 1 (UTF-16)");
  }
  if (table->blockUnits > kMaxEntries) {
    problems.push_back("its block takes " + std::to_string(table->blockUnits) + " units, more than " +
                       std::to_string(kMaxEntries));
  }
  read.blockFormat = table->blockFormat;
  read.blockUnits = table->blockUnits;
  // A state may be numbered 0, an error code may not; both calls add to the same problem list.
  read.states = ReadEntries(
      table->states, table->stateCount, "state", [](const NetConnectStateName& e) { return e.state; },
      [](const NetConnectStateName& e) { return e.name; }, true, problems);
  read.errors = ReadEntries(
      table->errors, table->errorCount, "error code", [](const NetConnectErrorText& e) { return e.code; },
      [](const NetConnectErrorText& e) { return e.text; }, false, problems);
  // Asks the module now and copies its reason, so the text doesn't depend on the library staying
  // open. A null function or a null answer sets nothing; an empty reason still marks the back-end
  // unavailable.
  if (table->unavailable != nullptr) {
    if (const char* why = table->unavailable()) read.unavailable = std::string(why);
  }
  read.preference = table->preference;
  if (!problems.empty()) return problems;
  read.described = true;
  out = std::move(read);
  return {};
}

}  // namespace netconnect::host
