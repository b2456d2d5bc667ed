// The XDG rules for the user data directory, and creating it.
#include "platform/common/user_data_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/common/settings_location.h"

namespace netconnect::common {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeDirectory() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  std::vector<char> scratch(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    home = found->pw_dir;
  }
  return home;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string UserDataDirectory() {
  if (std::string dir = Environment(kDataDirVariable); !dir.empty()) return dir;
  if (std::string xdg = Environment("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
    return xdg + "/" + kDataFolderName;
  }
  const std::string home = HomeDirectory();
  if (home.empty()) return {};
  return home + (home.back() == '/' ? "" : "/") + ".local/share/" + kDataFolderName;
}

bool SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

bool MakeDirectories(const std::string& directory) {
  if (directory.empty()) return false;
  if (IsDirectory(directory)) return true;
  std::string trimmed = directory;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string parent = ParentOf(trimmed);
  if (parent != trimmed && !MakeDirectories(parent)) return false;
  if (mkdir(trimmed.c_str(), 0700) != 0) return errno == EEXIST && IsDirectory(trimmed);
  SyncDirectory(parent);
  return true;
}

}  // namespace netconnect::common
