// Loading: the library is found and created as the container does it, and its
// QueryInterface answers as the container relies on.
#include <algorithm>

#include "host/check/check_context.h"
#include "host/session/backend_descriptor.h"

namespace netconnect::host::check {

namespace {

// Joins the ids for a message: {3, 7} gives "3, 7", and an empty list gives "".
std::string Ids(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
  return text;
}

// Takes the sibling down by hand. OnDestroy and ReleasePlugin run code inside the library, so both
// must return before it is unloaded. Each step is announced before its call, so the last one
// announced is the one that did not return.
std::string CheckEntryPoints(CheckContext& ctx) {
  LoadedSibling& sibling = ctx.Sibling();
  ctx.Step("calling OnDestroy");
  sibling.plugin->OnDestroy();
  ctx.Step("calling ReleasePlugin");
  sibling.library->ReleasePlugin();
  ctx.Step("unloading the library");
  // The sibling is held by reference, so this empties the handle behind ctx.Sibling() and not a
  // copy. The plugin pointer must not be used from here on.
  sibling.library.reset();
  return "CreatePlugin and ReleasePlugin found by name; class id " + ctx.Role().classId +
         "; Init, OnDestroy and ReleasePlugin returned";
}

// Tests nothing itself: an id without an answer has to surface as an exception from ctx.Interface,
// and returning for each id is the pass.
std::string CheckInterfaces(CheckContext& ctx) {
  for (int id : ctx.Role().interfaceIds) (void)ctx.Interface(id);
  return "interface id " + Ids(ctx.Role().interfaceIds) + " answered";
}

// The table is optional; one that is there must be read the same way by every host.
std::string CheckDescriptor(CheckContext& ctx) {
  ctx.Step("looking up " NETCONNECT_DESCRIPTOR_SYMBOL);
  const auto describe =
      reinterpret_cast<NetConnectDescribeBackendFn>(ctx.Sibling().library->Symbol(NETCONNECT_DESCRIPTOR_SYMBOL));
  // Returned text is a pass and a throw is a failure, so a back-end without the table passes here.
  if (describe == nullptr) {
    return "no " NETCONNECT_DESCRIPTOR_SYMBOL
           " table (optional): the host sends a UTF-8 block and shows states "
           "unnamed";
  }
  ctx.Step("calling " NETCONNECT_DESCRIPTOR_SYMBOL);
  const NetConnectBackendDescriptor* table = describe();
  BackendDescriptor read;
  // The fields of `read` are used only once the problem list is empty. Otherwise all problems go
  // into one message, joined as "first; second".
  const auto problems = ReadDescriptorTable(table, read);
  if (!problems.empty()) {
    std::string text;
    for (const auto& problem : problems) text += (text.empty() ? "" : "; ") + problem;
    throw CheckFailed("the " NETCONNECT_DESCRIPTOR_SYMBOL " table is malformed: " + text);
  }
  // A table can be well formed and still describe another role, so its name is compared with the
  // role under check.
  if (read.role != ctx.Role().name) {
    throw CheckFailed("the " NETCONNECT_DESCRIPTOR_SYMBOL " table says it serves " + read.role + ", not " +
                      ctx.Role().name);
  }
  // Compares addresses, not contents: a back-end that builds its table anew at another address for
  // each call fails, even when the values are equal.
  if (describe() != table) throw CheckFailed(NETCONNECT_DESCRIPTOR_SYMBOL " answers another table the second time");
  // Optional parts drop out of the text: blockUnits of 0 leaves out "of at most ... units", and
  // the reason for being unavailable appears only when one is set.
  return NETCONNECT_DESCRIPTOR_SYMBOL " table: " + read.role + ", " + read.source + ", a " +
         (read.blockFormat == NETCONNECT_BLOCK_UTF16 ? "UTF-16" : "UTF-8") + " block" +
         (read.blockUnits ? " of at most " + std::to_string(read.blockUnits) + " units" : std::string()) + ", " +
         std::to_string(read.states.size()) + " state name(s), " + std::to_string(read.errors.size()) +
         " error text(s)" + (read.unavailable ? "; unavailable here: " + *read.unavailable : std::string());
}

std::string CheckUnknownInterface(CheckContext& ctx) {
  IBasePlugin* plugin = ctx.Sibling().plugin;
  // Ids no role uses; a plugin that answers them hands out something a host would misuse.
  for (int id : {-1, 0, 0x7EAD0001}) {
    const auto& own = ctx.Role().interfaceIds;
    // A role that does use one of these ids may rightly answer true for it, so that id is skipped.
    if (std::find(own.begin(), own.end(), id) != own.end()) continue;
    // Starts as null for each id, so a pointer written by a call that answers false is noticed
    // below.
    IBaseInterface* out = nullptr;
    ctx.Step("calling QueryInterface(" + std::to_string(id) + ")");
    const bool found = plugin->QueryInterface(id, &out);
    if (found) throw CheckFailed("QueryInterface(" + std::to_string(id) + ") answers true for an unknown id");
    if (out != nullptr)
      throw CheckFailed("QueryInterface(" + std::to_string(id) + ") answers false but sets the out pointer");
  }
  return "unknown interface ids answer false and leave the out pointer null";
}

std::string CheckSamePointer(CheckContext& ctx) {
  for (int id : ctx.Role().interfaceIds) {
    // Both addresses are taken as IBaseInterface pointers, so the comparison is of identity, with
    // no cast between interface types.
    IBaseInterface* first = &ctx.Interface(id);
    IBaseInterface* second = &ctx.Interface(id);
    if (first != second) {
      throw CheckFailed("QueryInterface(" + std::to_string(id) + ") hands out a different pointer the second time");
    }
  }
  return "a second QueryInterface hands out the same pointer";
}

}  // namespace

// RoleKind::Any marks these checks as fit for every role. The ids named in the unknown-interface
// text repeat the list in CheckUnknownInterface by hand, so the two must change together.
std::vector<CheckCase> LoadingChecks() {
  return {
      {"entry-points", RoleKind::Any,
       "CreatePlugin and ReleasePlugin are found by name; the class id is the role's; Init answers true; OnDestroy "
       "and ReleasePlugin return",
       CheckEntryPoints},
      {"interfaces", RoleKind::Any, "QueryInterface answers every interface id the role needs, with a pointer",
       CheckInterfaces},
      {"descriptor", RoleKind::Any,
       "a " NETCONNECT_DESCRIPTOR_SYMBOL " table, where there is one, is well formed: version, size, the role's "
       "name, real or simulated, a known block format, each state and error code named once",
       CheckDescriptor},
      {"unknown-interface", RoleKind::Any,
       "QueryInterface with an unknown id (-1, 0, 0x7EAD0001) answers false and leaves the out pointer null",
       CheckUnknownInterface},
      {"same-pointer", RoleKind::Any, "a second QueryInterface for the same id hands out the same pointer",
       CheckSamePointer},
  };
}

}  // namespace netconnect::host::check
