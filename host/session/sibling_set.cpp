/*
 * Builds the siblings of a run one at a time and takes them down again. The Load that is given
 * overrides checks them and turns them into a BackendChoice; the other Load passes each chosen
 * library to LoadOne, which opens, creates, checks, describes, initialises and registers its
 * plugin. The first failure discards the half-built set, and its destructor undoes the siblings
 * already stored. m_siblings owns the libraries and proxies, while m_container is handed raw
 * pointers to plugins or proxies, so it has to be emptied before they go.
 */
#include "host/session/sibling_set.h"

#include <netconnect/contracts/siblings.h>

#include <algorithm>
#include <exception>

#include "host/session/library_path.h"
#include "host/session/sibling_roles.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::host {

const std::vector<std::pair<std::string, std::string>>& SiblingSet::Roles() {
  // Built once, so the iterators that Load takes from separate Roles() calls belong to the same
  // vector and can be compared.
  static const std::vector<std::pair<std::string, std::string>> roles = [] {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& role : SiblingRoles()) pairs.emplace_back(role.name, role.classId);
    return pairs;
  }();
  return roles;
}

namespace {

// The interface of the role that the plugin calls, so its proxy knows what it wraps.
std::map<int, netconnect::platform::TracedInterface> TracedInterfaces(const std::string& role) {
  const SiblingRole* found = FindSiblingRole(role);
  // An unknown role gives an empty map, not an error; Load has already refused such roles before
  // LoadOne gets here.
  if (found == nullptr) return {};
  return {{found->interfaceId, found->traced}};
}

}  // namespace

std::unique_ptr<SiblingSet> SiblingSet::Load(const std::string& simDir,
                                             const std::map<std::string, std::string>& overrides, std::string& error,
                                             const netconnect::platform::TraceFn& trace) {
  // All overrides are checked before any library is opened, so a mistyped role or an empty path
  // fails without running plugin code.
  for (const auto& [role, path] : overrides) {
    if (!IsSiblingRole(role)) {
      error = "unknown back-end role '" + role + "' (expected " + SiblingRoleNames() + ")";
      return nullptr;
    }
    if (path.empty()) {
      error = "--backend " + role + "= needs a library path";
      return nullptr;
    }
  }
  return Load(SimulatedChoice(simDir, overrides), error, trace);
}

std::unique_ptr<SiblingSet> SiblingSet::Load(const BackendChoice& choice, std::string& error,
                                             const netconnect::platform::TraceFn& trace) {
  // The constructor is private, which rules out std::make_unique. Each null return below destroys
  // this set and with it the siblings loaded so far.
  std::unique_ptr<SiblingSet> set(new SiblingSet());
  for (const auto& chosen : choice.load) {
    const auto role =
        std::find_if(Roles().begin(), Roles().end(), [&](const auto& r) { return r.first == chosen.role; });
    // The end test must come first, because role->second may not be read from the end iterator.
    // The same test inside the block tells an unknown role, which has no message yet, from a
    // LoadOne failure, which has set one.
    if (role == Roles().end() || !set->LoadOne(chosen.role, role->second, chosen.path, trace, error)) {
      if (role == Roles().end()) error = "no such role";
      error.insert(0, chosen.origin + ": ");
      return nullptr;
    }
  }
  for (const auto& [role, why] : choice.absent) set->m_backends.AddAbsent(role, why);
  return set;
}

namespace {

// A simulated back-end names its states as its scenario does: a recording keeps the names
// the recorded back-end gave, so its replay shows the same.
void UseScenarioStateNames(BackendDescriptor& descriptor) {
  const auto scenario = netconnect::sim::World::Instance().Snapshot();
  // Only the three connection roles have a scenario here; for the others backend is null and the
  // state names stay as they were. The pointer leads into the snapshot, so scenario has to stay in
  // scope while it is used.
  const netconnect::sim::BackendScenario* backend = descriptor.role == "dialup" ? &scenario->dialup
                                                    : descriptor.role == "wlan" ? &scenario->wlan
                                                    : descriptor.role == "ndis" ? &scenario->ndis
                                                                                : nullptr;
  if (backend != nullptr && !backend->stateNames.empty()) descriptor.states = backend->stateNames;
}

}  // namespace

bool SiblingSet::Describe(const netconnect::platform::PluginLibrary& library, const std::string& role,
                          const std::string& path, IBasePlugin* plugin, std::string& error) {
  BackendDescriptor descriptor;
  // Filled in before the table is read, so a library without the entry point still gets an entry
  // with its role, path and plugin name.
  descriptor.role = role;
  descriptor.library = path;
  // A null name is skipped, since assigning a null pointer to a std::string is undefined.
  if (const char* name = plugin->GetPluginName()) descriptor.plugin = name;
  if (const auto describe =
          reinterpret_cast<NetConnectDescribeBackendFn>(library.Symbol(NETCONNECT_DESCRIPTOR_SYMBOL))) {
    const auto problems = ReadDescriptorTable(describe(), descriptor);
    if (!problems.empty()) {
      error = "its back-end table is malformed: " + problems.front();
      return false;
    }
    if (descriptor.role != role) {
      error = "its back-end table says it serves " + descriptor.role + ", not " + role;
      return false;
    }
  }
  // Done after the table has been read, so the scenario's names replace the table's.
  if (descriptor.source == "simulated") UseScenarioStateNames(descriptor);
  // This happens before Init has run. If Init then fails, Load drops the whole set, and this entry
  // goes with it.
  m_backends.Add(std::move(descriptor));
  return true;
}

bool SiblingSet::LoadOne(const std::string& role, const std::string& classId, const std::string& path,
                         const netconnect::platform::TraceFn& trace, std::string& error) {
  // Until the push_back at the end this local owns the library, so every early return closes it
  // and leaves m_siblings and m_container untouched.
  Sibling sibling;
  sibling.role = role;
  auto opened = netconnect::platform::PluginLibrary::Open(path);
  if (!opened) {
    error = opened.Error();
    return false;
  }
  sibling.library = std::move(*opened);
  if (const std::string other = RoleLoadedFrom(*sibling.library); !other.empty()) {
    // One library serves one role: its CreatePlugin hands out the object the other role holds.
    error = path + " is already loaded as the " + other + " sibling";
    // Its plugin was never created here, so closing it must not release the other's.
    return false;
  }
  // A foreign plugin may throw from any of its first calls; that is a load failure, not a crash.
  try {
    sibling.plugin = sibling.library->CreatePlugin();
    if (sibling.plugin == nullptr) {
      error = "CreatePlugin answered null";
      return false;
    }
    const char* answered = sibling.plugin->GetCLSID();
    // Null is tested first because comparing a std::string with a null char pointer is undefined.
    // The message quotes a real answer and writes a bare null otherwise, so an empty id shows as
    // "" and cannot be confused with null.
    if (answered == nullptr || classId != answered) {
      error = "the plugin answers class id " + (answered ? "\"" + std::string(answered) + "\"" : std::string("null")) +
              ", but the " + role + " role needs \"" + classId + "\"";
      return false;
    }
    if (!Describe(*sibling.library, role, path, sibling.plugin, error)) return false;
    // Handed over before Init, so a plugin can already reach the container there. It finds only
    // siblings registered earlier: those later in choice.load are not in it yet.
    sibling.plugin->SetPluginContainer(&m_container);
    if (!sibling.plugin->Init()) {
      error = "the plugin's Init answered false";
      return false;
    }
  } catch (const std::exception& e) {
    error = std::string("the plugin threw while it was being created: ") + e.what();
    return false;
  } catch (...) {
    error = "the plugin threw while it was being created";
    return false;
  }
  sibling.initialised = true;
  if (trace) {
    // The proxy goes into the container in place of the plugin, while sibling.plugin keeps the
    // direct pointer, which the destructor uses for OnDestroy.
    sibling.tracing =
        std::make_unique<netconnect::platform::TracingPlugin>(role, sibling.plugin, TracedInterfaces(role), trace);
    m_container.Add(classId, sibling.tracing.get());
  } else {
    m_container.Add(classId, sibling.plugin);
  }
  // Moving the Sibling, now or when the vector grows, leaves the plugin and the proxy at their
  // addresses, so the pointers given to the container stay valid.
  m_siblings.push_back(std::move(sibling));
  return true;
}

std::string SiblingSet::RoleLoadedFrom(const netconnect::platform::PluginLibrary& library) const {
  for (const auto& sibling : m_siblings) {
    // LoadOne asks this before storing its new sibling, so a library is never matched against
    // itself.
    if (sibling.library && sibling.library->SameLibrary(library)) return sibling.role;
  }
  return {};
}

SiblingSet::~SiblingSet() {
  m_container.Clear();
  // The index is tested and then lowered: with three siblings the body sees 2, 1, 0, and with none
  // it is skipped without wrapping below zero.
  for (std::size_t i = m_siblings.size(); i-- > 0;) {
    Sibling& sibling = m_siblings[i];
    // The destroy notice goes only to plugins that were initialised; ReleasePlugin to every one created.
    try {
      if (sibling.plugin != nullptr && sibling.initialised) sibling.plugin->OnDestroy();
      sibling.tracing.reset();
    } catch (...) {
      // A foreign plugin that throws on the way out must not take the host down with it.
    }
    // Outside the try, so the library is closed even when OnDestroy threw.
    sibling.library.reset();
  }
}

}  // namespace netconnect::host
