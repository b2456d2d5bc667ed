/*
 * Finds a loaded back-end by scanning the descriptors in the order they were added, so the first
 * of two with one role wins; a connection type is turned into a role name and then searched the
 * same way.
 */
#include "host/session/backend_directory.h"

#include <algorithm>

#include "host/cli/connection_names.h"

namespace netconnect::host {

// The pointer aims into m_loaded: a later Add may reallocate the vector and leave it dangling.
const BackendDescriptor* BackendDirectory::ForRole(const std::string& role) const {
  const auto found =
      std::find_if(m_loaded.begin(), m_loaded.end(), [&](const BackendDescriptor& d) { return d.role == role; });
  return found == m_loaded.end() ? nullptr : &*found;
}

const BackendDescriptor* BackendDirectory::ForType(int type) const {
  const std::string role = RoleOfType(type);
  return role.empty() ? nullptr : ForRole(role);
}

bool BackendDirectory::MixesSources() const {
  // front() is only reached from inside the scan, so an empty directory answers false.
  return std::any_of(m_loaded.begin(), m_loaded.end(),
                     [&](const BackendDescriptor& d) { return d.source != m_loaded.front().source; });
}

std::optional<std::string> BackendDirectory::Absence(const std::string& role) const {
  const auto absent = m_absent.find(role);
  if (absent == m_absent.end()) return std::nullopt;
  return absent->second;
}

std::string NoBackendText(const std::string& role, const std::string& why) {
  return "no back-end serves " + role + (why.empty() ? "" : ": " + why) + " (try --with-simulated)";
}

}  // namespace netconnect::host
