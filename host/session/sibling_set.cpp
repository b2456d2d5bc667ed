#include "host/session/sibling_set.h"

#include <netconnect/contracts/siblings.h>

#include <algorithm>
#include <exception>

#include "host/session/library_path.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::host {

const std::vector<std::pair<std::string, std::string>>& SiblingSet::Roles() {
  static const std::vector<std::pair<std::string, std::string>> roles = {
      {"dialup", sibling_ids::kDialUpClassId}, {"wlan", sibling_ids::kWiFiManClassId},
      {"ndis", sibling_ids::kNdisClassId},     {"devicemgr", sibling_ids::kDeviceMgrClassId},
      {"sim", sibling_ids::kSimClassId},       {"netinfo", sibling_ids::kNetworkInfoClassId},
  };
  return roles;
}

std::string SimulatedSiblingPath(const std::string& simDir, const std::string& role) {
  return simDir + "/libsim_" + (role == "sim" ? std::string("simcard") : role) + ".so";
}

bool IsSiblingRole(const std::string& name) {
  const auto& roles = SiblingSet::Roles();
  return std::any_of(roles.begin(), roles.end(), [&](const auto& role) { return role.first == name; });
}

std::vector<std::string> SiblingRoleList() {
  std::vector<std::string> names;
  for (const auto& role : SiblingSet::Roles()) names.push_back(role.first);
  return names;
}

std::string SiblingRoleNames() {
  const auto& roles = SiblingSet::Roles();
  std::string names;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == roles.size() ? " or " : ", ") + roles[i].first;
  }
  return names;
}

namespace {

// The interfaces of each role that the plugin calls, so their proxies know what they wrap.
std::map<int, netconnect::platform::TracedInterface> TracedInterfaces(const std::string& role) {
  using netconnect::platform::TracedInterface;
  if (role == "dialup") return {{sibling_ids::kDialUpInterfaceId, TracedInterface::Backend}};
  if (role == "wlan") return {{sibling_ids::kWiFiManInterfaceId, TracedInterface::Backend}};
  if (role == "ndis") return {{sibling_ids::kNdisInterfaceId, TracedInterface::Backend}};
  if (role == "devicemgr") return {{sibling_ids::kDeviceMgrNotifyInterfaceId, TracedInterface::DeviceMgrNotify}};
  if (role == "sim") return {{sibling_ids::kSimInterfaceId, TracedInterface::Sim}};
  if (role == "netinfo") return {{sibling_ids::kNetworkInfoInterfaceId, TracedInterface::NetworkInfo}};
  return {};
}

}  // namespace

std::unique_ptr<SiblingSet> SiblingSet::Load(const std::string& simDir,
                                             const std::map<std::string, std::string>& overrides, std::string& error,
                                             const netconnect::platform::TraceFn& trace) {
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
  std::unique_ptr<SiblingSet> set(new SiblingSet());
  for (const auto& chosen : choice.load) {
    const auto role =
        std::find_if(Roles().begin(), Roles().end(), [&](const auto& r) { return r.first == chosen.role; });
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
  descriptor.role = role;
  descriptor.library = path;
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
  if (descriptor.source == "simulated") UseScenarioStateNames(descriptor);
  m_backends.Add(std::move(descriptor));
  return true;
}

bool SiblingSet::LoadOne(const std::string& role, const std::string& classId, const std::string& path,
                         const netconnect::platform::TraceFn& trace, std::string& error) {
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
    if (answered == nullptr || classId != answered) {
      error = "the plugin answers class id " + (answered ? "\"" + std::string(answered) + "\"" : std::string("null")) +
              ", but the " + role + " role needs \"" + classId + "\"";
      return false;
    }
    if (!Describe(*sibling.library, role, path, sibling.plugin, error)) return false;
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
    sibling.tracing =
        std::make_unique<netconnect::platform::TracingPlugin>(role, sibling.plugin, TracedInterfaces(role), trace);
    m_container.Add(classId, sibling.tracing.get());
  } else {
    m_container.Add(classId, sibling.plugin);
  }
  m_siblings.push_back(std::move(sibling));
  return true;
}

std::string SiblingSet::RoleLoadedFrom(const netconnect::platform::PluginLibrary& library) const {
  for (const auto& sibling : m_siblings) {
    if (sibling.library && sibling.library->SameLibrary(library)) return sibling.role;
  }
  return {};
}

SiblingSet::~SiblingSet() {
  m_container.Clear();
  for (std::size_t i = m_siblings.size(); i-- > 0;) {
    Sibling& sibling = m_siblings[i];
    // The destroy notice goes only to plugins that were initialised; ReleasePlugin to every one created.
    try {
      if (sibling.plugin != nullptr && sibling.initialised) sibling.plugin->OnDestroy();
      sibling.tracing.reset();
    } catch (...) {
      // A foreign plugin that throws on the way out must not take the host down with it.
    }
    sibling.library.reset();
  }
}

}  // namespace netconnect::host
