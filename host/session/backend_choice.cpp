#include "host/session/backend_choice.h"

#include <algorithm>
#include <filesystem>

#include "host/session/backend_descriptor.h"
#include "host/session/host_session.h"
#include "host/session/library_path.h"
#include "host/session/sibling_set.h"
#include "platform/container/plugin_library.h"

namespace netconnect::host {

namespace {

// A real back-end found in the sibling folder, as its table describes it.
struct Candidate {
  std::string path;
  BackendDescriptor descriptor;
};

// Every module of `dir` whose well-formed table says it is real. A module is opened only
// to read its table: nothing is created, and it is closed again at once.
std::vector<Candidate> RealModules(const std::string& dir) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec)) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Candidate> found;
  for (const auto& path : paths) {
    // A file that is no plugin is no candidate; why does not matter here.
    const auto library = netconnect::platform::PluginLibrary::Open(path);
    if (!library) continue;
    const auto describe =
        reinterpret_cast<NetConnectDescribeBackendFn>((*library)->Symbol(NETCONNECT_DESCRIPTOR_SYMBOL));
    if (describe == nullptr) continue;
    Candidate candidate{path, {}};
    if (!ReadDescriptorTable(describe(), candidate.descriptor).empty()) continue;
    if (candidate.descriptor.source == "real") found.push_back(std::move(candidate));
  }
  // The highest preference first; the folder's order between equals.
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.descriptor.preference > b.descriptor.preference;
  });
  return found;
}

// A library the user named with --backend ROLE=PATH.
RoleChoice Given(const std::string& role, const std::string& path) {
  return {role, LibraryPathFromUser(path), "--backend " + role + "=" + path};
}

RoleChoice Simulated(const std::string& simDir, const std::string& role) {
  return {role, SimulatedSiblingPath(simDir, role), "the simulated " + role + " sibling"};
}

}  // namespace

BackendChoice SimulatedChoice(const std::string& simDir, const std::map<std::string, std::string>& overrides) {
  BackendChoice choice;
  for (const auto& [role, classId] : SiblingSet::Roles()) {
    const auto own = overrides.find(role);
    if (own != overrides.end()) {
      choice.load.push_back(Given(role, own->second));
    } else {
      choice.load.push_back(Simulated(simDir, role));
    }
  }
  return choice;
}

BackendChoice ChooseBackends(const SessionOptions& options) {
  if (!options.real) return SimulatedChoice(options.siblingDir, options.backends);
  const std::vector<Candidate> modules = RealModules(options.siblingDir);
  BackendChoice choice;
  for (const auto& entry : SiblingSet::Roles()) {
    const std::string& role = entry.first;
    if (const auto own = options.backends.find(role); own != options.backends.end()) {
      choice.load.push_back(Given(role, own->second));
      continue;
    }
    std::string why;
    const auto usable = std::find_if(modules.begin(), modules.end(), [&](const Candidate& c) {
      if (c.descriptor.role != role) return false;
      if (c.descriptor.unavailable) why += (why.empty() ? "" : "; ") + *c.descriptor.unavailable;
      return !c.descriptor.unavailable;
    });
    if (usable != modules.end()) {
      choice.load.push_back({role, usable->path, "the real " + role + " back-end " + usable->path});
    } else if (options.withSimulated) {
      choice.load.push_back(Simulated(options.siblingDir, role));
    } else {
      choice.absent.emplace(role, why);
    }
  }
  return choice;
}

}  // namespace netconnect::host
