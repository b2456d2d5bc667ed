/*
 * Turns a failed SQLite call into a reason a user can act on. CaptureFailure copies the
 * connection's error state right after the failure; WhyNotWritten then weighs that copy against
 * fresh checks of the file and its folder, so it needs no database handle.
 */
#include "platform/common/write_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/common/settings_connection.h"
#include "platform/common/user_data_directory.h"

namespace netconnect::common {

namespace {

// False only when the check itself answers "no permission" (effective ids, as open uses).
bool MayWrite(const std::string& path, int mode) {
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 || (errno != EACCES && errno != EPERM);
}

bool OnReadOnlyFileSystem(const std::string& directory) {
  struct statvfs info {};
  return statvfs(directory.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

}  // namespace

WriteFailure CaptureFailure(sqlite3* db) {
  if (db == nullptr) return {SQLITE_NOMEM, 0, "out of memory"};
  return {Sqlite().extended_errcode(db), Sqlite().system_errno(db), DescribeFailure(db)};
}

std::string WhyNotWritten(const std::string& file, const WriteFailure& failure) {
  const std::string detail = " (" + failure.message + ")";
  // The low byte of an extended code is its primary code, so any variant of SQLITE_FULL matches;
  // the errno catches a full disk or quota reported under another code.
  if ((failure.code & 0xFF) == SQLITE_FULL || failure.system == ENOSPC || failure.system == EDQUOT) {
    return "disk full" + detail;
  }
  const std::string directory = DirectoryOf(file);
  if (failure.system == EROFS || OnReadOnlyFileSystem(directory)) return "read-only file system" + detail;
  struct stat info {};
  // A file that does not exist yet is judged by the folder check alone.
  if (stat(file.c_str(), &info) == 0 && !MayWrite(file, W_OK)) return "no permission to write the file" + detail;
  // The write-ahead log and its index are files of their own beside the database.
  if (!MayWrite(directory, W_OK | X_OK)) return "no permission to write in its folder, where its logs go" + detail;
  return failure.message;
}

}  // namespace netconnect::common
