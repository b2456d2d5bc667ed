#pragma once
// The descriptors of one run's siblings, by role, and the roles nothing serves with the
// reason why: what commands, check and serve read to name, source and route.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/session/backend_descriptor.h"

namespace netconnect::host {

class BackendDirectory {
 public:
  void Add(BackendDescriptor descriptor) { m_loaded.push_back(std::move(descriptor)); }
  void AddAbsent(const std::string& role, const std::string& why) { m_absent[role] = why; }

  const std::vector<BackendDescriptor>& Loaded() const { return m_loaded; }
  const BackendDescriptor* ForRole(const std::string& role) const;
  // The descriptor of the back-end that serves connection type `type`; null for none.
  const BackendDescriptor* ForType(int type) const;
  // Whether real and simulated siblings serve side by side.
  bool MixesSources() const;
  // Why nothing serves `role` ("" when no module said); nullopt when something does.
  std::optional<std::string> Absence(const std::string& role) const;

 private:
  std::vector<BackendDescriptor> m_loaded;
  std::map<std::string, std::string> m_absent;
};

// "no back-end serves wlan (try --with-simulated)", with the reason before the hint.
std::string NoBackendText(const std::string& role, const std::string& why);

}  // namespace netconnect::host
