#pragma once
// The tour's own settings: a temporary data directory for the tour's lifetime, so
// the tour never writes into the user's settings.
#include <optional>
#include <string>
#include <vector>

namespace netconnect::host {

class TourDataDirectory {
 public:
  // Creates the directory and points NETCONNECT_DATA_DIR at it.
  TourDataDirectory();
  // Puts NETCONNECT_DATA_DIR back as it was and removes the directory.
  ~TourDataDirectory();
  TourDataDirectory(const TourDataDirectory&) = delete;
  TourDataDirectory& operator=(const TourDataDirectory&) = delete;

  // "NETCONNECT_DATA_DIR=<dir> " for a step that reads or writes settings, so the
  // command line shown can be typed again with the same effect; otherwise empty.
  std::string PrefixFor(const std::vector<std::string>& words) const;
  // The directory; empty when none could be made.
  const std::string& Path() const { return m_dir; }

 private:
  std::string m_dir;
  std::optional<std::string> m_saved;
};

}  // namespace netconnect::host
