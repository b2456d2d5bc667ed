// The XDG rules for the user data directory, and creating it.
#include "platform/common/user_data_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/common/settings_location.h"
#include "platform/common/sqlite_library.h"

namespace netconnect::common {

namespace {

// An unset variable and an empty one both come back as an empty string, so callers test only for
// empty.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// HOME wins when it is not empty; otherwise the password database is asked for the real user's
// entry. That entry's strings lie in `scratch`, so the folder is copied into `home` before the
// buffer goes.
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

// lstat does not follow links, so a symbolic link counts as existing even when its target is
// missing.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The parts are views into `path`, whose text must outlive them. Empty parts are dropped: "/a//b/"
// gives "a" and "b", so a caller must note a leading slash itself.
std::vector<std::string_view> Parts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string Join(bool absolute, const std::vector<std::string>& parts) {
  std::string path = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) path += (i == 0 ? "" : "/") + parts[i];
  return path.empty() ? "." : path;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string();
}

}  // namespace

// An XDG_DATA_HOME that does not start with a slash is passed over, and the home directory decides
// instead.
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

std::string NormaliseDirectory(const std::string& directory) {
  if (directory.empty()) return {};
  const bool absolute = directory.front() == '/';
  std::vector<std::string> parts;
  for (const std::string_view part : Parts(directory)) {
    if (part == ".") continue;
    // A ".." cancels the part before it only while the path so far does not exist: with /data/new
    // missing, "/data/new/../x" becomes "/data/x", which can be opened without making "new". An
    // existing part stays, because it may be a link whose parent lies elsewhere.
    if (part == ".." && !parts.empty() && parts.back() != ".." && !Exists(Join(absolute, parts))) {
      parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  return Join(absolute, parts);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool FitsDatabasePath(const std::string& file, std::string& why) {
  for (const std::string_view part : Parts(file)) {
    if (part.size() > NAME_MAX) {
      why = "a part of the settings path is " + std::to_string(part.size()) + " characters long; at most " +
            std::to_string(NAME_MAX) + " fit a folder name";
      return false;
    }
  }
  // SQLite makes a relative name absolute and refuses one longer than its limit.
  const SqliteLibrary* sqlite = LoadSqlite();
  // The default VFS tells its own path limit; PATH_MAX stands in when SQLite cannot be loaded.
  const sqlite3_vfs* vfs = sqlite != nullptr ? sqlite->vfs_find(nullptr) : nullptr;
  const std::size_t limit = vfs != nullptr ? static_cast<std::size_t>(vfs->mxPathname) : PATH_MAX;
  // The 1 is the joining slash: "d/s.db" (6) under "/home/u" (7) counts as 14. `file` must not be
  // empty.
  const std::size_t length = file.front() == '/' ? file.size() : CurrentDirectory().size() + 1 + file.size();
  if (length > limit) {
    why = "the settings path " + file + " is " + std::to_string(length) +
          " characters long as an absolute path; at most " + std::to_string(limit) + " can be opened";
    return false;
  }
  return true;
}

// Works upwards first: each missing parent is made by a recursive call before the folder itself,
// and folders made before a failure stay.
bool MakeDirectories(const std::string& directory, std::string& why) {
  if (directory.empty()) {
    why = "no data directory";
    return false;
  }
  if (IsDirectory(directory)) return true;
  // With its trailing slash, "a/b/" would get "a/b" as its parent, which is the same folder.
  std::string trimmed = directory;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string parent = DirectoryOf(trimmed);
  // "/" and "." are their own parents, which ends the recursion.
  if (parent != trimmed && !MakeDirectories(parent, why)) return false;
  if (mkdir(trimmed.c_str(), 0700) != 0) {
    // Saved first, since the stat in IsDirectory may overwrite errno.
    const int error = errno;
    // Another process may have made the folder since the check above, which is as good as making
    // it here.
    if (error == EEXIST && IsDirectory(trimmed)) return true;
    why = error == EEXIST ? "the data directory " + trimmed + " exists but is not a folder"
                          : "cannot create the data directory " + trimmed + ": " + std::strerror(error);
    return false;
  }
  // Flushes the new folder's entry in its parent; a failed sync does not fail the creation.
  SyncDirectory(parent);
  return true;
}

}  // namespace netconnect::common
