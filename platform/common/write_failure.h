#pragma once
// Why a settings write failed, in words a user can act on: a full disk, a read-only file
// system, a file or folder without write permission. SQLite's own code and message are
// taken the moment a call fails, since a rollback that follows replaces them with its
// own ("cannot rollback - no transaction is active" is never why a write failed).
#include <sqlite3.h>

#include <string>

namespace netconnect::common {

struct WriteFailure {
  int code = SQLITE_OK;  // SQLite's extended result code
  int system = 0;        // the system's errno behind it, 0 when none
  std::string message;   // SQLite's message, with the system's reason
};

// The last failure on `db`, as it stands now.
WriteFailure CaptureFailure(sqlite3* db);

// The reason to report for `failure` on `file`: what the file system says first (full,
// read-only, no permission for the file or its folder), then SQLite's message.
std::string WhyNotWritten(const std::string& file, const WriteFailure& failure);

}  // namespace netconnect::common
