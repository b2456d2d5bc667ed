#pragma once
// A UUCP lock file for a serial port: LCK..<device> (ttyUSB0, pts_3 for /dev/pts/3) in
// $NETCONNECT_MODEM_LOCK_DIR when set, else /run/lock, holding the owner's PID as ten
// ASCII characters right-aligned and a newline. A lock of a process that no longer runs
// is stale and removed; a directory that does not exist or cannot be written means no
// lock files on this system, and the port's flock alone guards it.

#include <netconnect/export.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace netconnect::backends {

class NC_VISIBLE PortLock {
 public:
  enum class Outcome { Locked, Busy, NoLockFiles };
  // Locks `device`; on Busy `holder` is the PID that holds it.
  static std::unique_ptr<PortLock> Acquire(const std::string& device, Outcome& outcome, pid_t& holder);
  // The lock file's path for `device` ("/run/lock/LCK..ttyUSB0").
  static std::string PathFor(const std::string& device);
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

 private:
  explicit PortLock(std::string path) : m_path(std::move(path)) {}
  std::string m_path;
};

}  // namespace netconnect::backends
