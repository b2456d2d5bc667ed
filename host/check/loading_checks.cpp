// Loading: the library is found and created as the container does it, and its
// QueryInterface answers as the container relies on.
#include <algorithm>

#include "host/check/check_context.h"

namespace netconnect::host::check {

namespace {

std::string Ids(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
  return text;
}

std::string CheckEntryPoints(CheckContext& ctx) {
  LoadedSibling& sibling = ctx.Sibling();
  ctx.Step("calling OnDestroy");
  sibling.plugin->OnDestroy();
  ctx.Step("calling ReleasePlugin");
  sibling.library->ReleasePlugin();
  ctx.Step("unloading the library");
  sibling.library.reset();
  return "CreatePlugin and ReleasePlugin found by name; class id " + ctx.Role().classId +
         "; Init, OnDestroy and ReleasePlugin returned";
}

std::string CheckInterfaces(CheckContext& ctx) {
  for (int id : ctx.Role().interfaceIds) (void)ctx.Interface(id);
  return "interface id " + Ids(ctx.Role().interfaceIds) + " answered";
}

std::string CheckUnknownInterface(CheckContext& ctx) {
  IBasePlugin* plugin = ctx.Sibling().plugin;
  // Ids no role uses; a plugin that answers them hands out something a host would misuse.
  for (int id : {-1, 0, 0x7EAD0001}) {
    const auto& own = ctx.Role().interfaceIds;
    if (std::find(own.begin(), own.end(), id) != own.end()) continue;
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
    IBaseInterface* first = &ctx.Interface(id);
    IBaseInterface* second = &ctx.Interface(id);
    if (first != second) {
      throw CheckFailed("QueryInterface(" + std::to_string(id) + ") hands out a different pointer the second time");
    }
  }
  return "a second QueryInterface hands out the same pointer";
}

}  // namespace

std::vector<CheckCase> LoadingChecks() {
  return {
      {"entry-points", RoleKind::Any,
       "CreatePlugin and ReleasePlugin are found by name; the class id is the role's; Init answers true; OnDestroy "
       "and ReleasePlugin return",
       CheckEntryPoints},
      {"interfaces", RoleKind::Any, "QueryInterface answers every interface id the role needs, with a pointer",
       CheckInterfaces},
      {"unknown-interface", RoleKind::Any,
       "QueryInterface with an unknown id (-1, 0, 0x7EAD0001) answers false and leaves the out pointer null",
       CheckUnknownInterface},
      {"same-pointer", RoleKind::Any, "a second QueryInterface for the same id hands out the same pointer",
       CheckSamePointer},
  };
}

}  // namespace netconnect::host::check
