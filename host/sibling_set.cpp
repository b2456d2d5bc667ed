/*
 * Loads one library for every role in the fixed order of Roles(), and unloads them in reverse. An
 * override replaces the simulated library of its role; a role cannot be left out, so one failed
 * load ends the whole Load. The set under construction owns what has been loaded, and returning
 * null lets its destructor undo it.
 */
#include "host/sibling_set.h"

#include "plugin/contracts/siblings.h"

namespace nchost {

const std::vector<std::pair<std::string, std::string>>& SiblingSet::Roles() {
  static const std::vector<std::pair<std::string, std::string>> roles = {
      {"dialup", sibling_ids::kDialUpClassId}, {"wlan", sibling_ids::kWiFiManClassId},
      {"ndis", sibling_ids::kNdisClassId},     {"devicemgr", sibling_ids::kDeviceMgrClassId},
      {"sim", sibling_ids::kSimClassId},       {"netinfo", sibling_ids::kNetworkInfoClassId},
  };
  return roles;
}

std::unique_ptr<SiblingSet> SiblingSet::Load(const std::string& simDir,
                                             const std::map<std::string, std::string>& overrides, std::string& error) {
  for (const auto& [role, path] : overrides) {
    bool known = false;
    // One matching role is enough to keep known true for the rest of the loop.
    for (const auto& r : Roles()) known = known || r.first == role;
    if (!known) {
      error = "unknown back-end role '" + role + "' (expected dialup, wlan, ndis, devicemgr, sim or netinfo)";
      return nullptr;
    }
    if (path.empty()) {
      error = "--backend " + role + "= needs a library path";
      return nullptr;
    }
  }
  std::unique_ptr<SiblingSet> set(new SiblingSet());
  for (const auto& [role, classId] : Roles()) {
    auto custom = overrides.find(role);
    const std::string simName = role == "sim" ? "simcard" : role;
    // An override is taken as given; otherwise sim becomes simDir/libsim_simcard.so and wlan
    // becomes simDir/libsim_wlan.so.
    const std::string path = custom != overrides.end() ? custom->second : simDir + "/libsim_" + simName + ".so";
    Sibling sibling;
    sibling.role = role;
    sibling.library = ncplatform::PluginLibrary::Open(path, error);
    if (!sibling.library) return nullptr;
    sibling.plugin = sibling.library->CreatePlugin();
    if (sibling.plugin == nullptr) {
      error = path + ": CreatePlugin answered null";
      return nullptr;
    }
    const char* answered = sibling.plugin->GetCLSID();
    if (answered == nullptr || classId != answered) {
      // The text is built while the library is still open, because answered points to a string the
      // plugin handed out.
      error = path + " answers class id " + (answered ? answered : "(null)") + ", but the " + role +
              " role needs " + classId;
      // Stored even though it is refused, so the destructor calls its OnDestroy before closing the
      // library.
      set->m_siblings.push_back(std::move(sibling));
      return nullptr;
    }
    sibling.plugin->SetPluginContainer(&set->m_container);
    sibling.plugin->Init();
    set->m_container.Add(classId, sibling.plugin);
    set->m_siblings.push_back(std::move(sibling));
  }
  return set;
}

SiblingSet::~SiblingSet() {
  // Emptied first, so no lookup reaches a plugin that is being destroyed.
  m_container.Clear();
  for (auto it = m_siblings.rbegin(); it != m_siblings.rend(); ++it) {
    if (it->plugin != nullptr) it->plugin->OnDestroy();
    it->library.reset();
  }
}

}  // namespace nchost
