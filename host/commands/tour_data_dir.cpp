/*
 * Redirects the data directory variable of the whole process for the lifetime of one object, which
 * therefore has to outlive the steps run under it.
 */
#include "host/commands/tour_data_dir.h"

#include <cstdlib>
#include <filesystem>

#include "platform/common/settings_location.h"

namespace netconnect::host {

TourDataDirectory::TourDataDirectory() {
  if (const char* old = std::getenv(netconnect::common::kDataDirVariable)) m_saved = old;
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "netconnect-tour-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` then holds the real path.
  if (!ec && mkdtemp(pattern.data()) != nullptr) m_dir = pattern;
  // Without a temporary folder the settings steps fail softly rather than touch real settings.
  setenv(netconnect::common::kDataDirVariable, m_dir.empty() ? "/dev/null/netconnect-tour" : m_dir.c_str(), 1);
}

TourDataDirectory::~TourDataDirectory() {
  // An empty m_saved means the variable was unset, which differs from set but empty.
  if (m_saved)
    setenv(netconnect::common::kDataDirVariable, m_saved->c_str(), 1);
  else
    unsetenv(netconnect::common::kDataDirVariable);
  std::error_code ignored;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

std::string TourDataDirectory::PrefixFor(const std::vector<std::string>& words) const {
  if (words.empty() || words[0] != "settings") return {};
  // getenv cannot return null here, as the constructor has set the variable.
  return std::string(netconnect::common::kDataDirVariable) + "=" + std::getenv(netconnect::common::kDataDirVariable) +
         " ";
}

}  // namespace netconnect::host
