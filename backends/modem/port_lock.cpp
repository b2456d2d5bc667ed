#include "backends/modem/port_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace netconnect::backends {

namespace {

std::string LockDirectory() {
  if (const char* dir = std::getenv("NETCONNECT_MODEM_LOCK_DIR"); dir != nullptr && *dir != '\0') return dir;
  return "/run/lock";
}

// The PID a lock file names; 0 when it names none.
pid_t HolderOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 && pid <= 0x3FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

bool Runs(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Writes our PID to a file of our own and links it to `path`, so that nobody ever reads
// a lock file half written. 0 on success, else the errno.
int LinkLock(const std::string& path) {
  const std::string temp = path.substr(0, path.rfind('/') + 1) + "LTMP." + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
  const bool written = write(fd, text, static_cast<std::size_t>(length)) == length;
  close(fd);
  const int err = !written ? EIO : link(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
  unlink(temp.c_str());
  return err;
}

}  // namespace

std::string PortLock::PathFor(const std::string& device) {
  std::string_view name = device;
  if (name.starts_with("/dev/")) name.remove_prefix(5);
  std::string file(name);
  for (char& c : file) {
    if (c == '/') c = '_';
  }
  return LockDirectory() + "/LCK.." + file;
}

std::unique_ptr<PortLock> PortLock::Acquire(const std::string& device, Outcome& outcome, pid_t& holder) {
  const std::string path = PathFor(device);
  holder = 0;
  // A stale lock removed, the next try may meet the lock of a process that came between.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int err = LinkLock(path);
    if (err == 0) {
      outcome = Outcome::Locked;
      return std::unique_ptr<PortLock>(new PortLock(path));
    }
    if (err != EEXIST) {
      outcome = Outcome::NoLockFiles;
      return nullptr;
    }
    const pid_t pid = HolderOf(path);
    if (pid == getpid()) {
      // Ours, left by a session of this process that is gone: taken over as it stands.
      outcome = Outcome::Locked;
      return std::unique_ptr<PortLock>(new PortLock(path));
    }
    if (pid > 0 && Runs(pid)) {
      holder = pid;
      outcome = Outcome::Busy;
      return nullptr;
    }
    unlink(path.c_str());
  }
  outcome = Outcome::Busy;
  return nullptr;
}

PortLock::~PortLock() {
  // Only our own lock goes: a lock another process took after a stale one stays.
  if (HolderOf(m_path) == getpid()) unlink(m_path.c_str());
}

}  // namespace netconnect::backends
