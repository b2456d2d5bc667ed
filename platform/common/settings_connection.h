#pragma once
// One settings connection per thread, kept open between calls: opening a connection
// costs several system calls and a schema read, and the damage check below reads the
// whole file, so both happen once per connection rather than once per call.
//
// The connection is re-opened when the thread names another file, when the file at
// that path is another file than the one opened (replaced or recreated), and in a
// child after fork(), where the parent's connection must not be used. It is closed
// when its thread ends, which at process exit folds the write-ahead log back.
#include <sys/types.h>

#include <string>

#include "platform/common/sqlite_handles.h"

namespace netconnect::common {

// How long a call waits for another process's write lock before giving up.
inline constexpr int kBusyTimeoutMs = 10000;

// Log frames after which a commit folds the log back (SQLite's own default).
inline constexpr int kCheckpointFrames = 1000;

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct CachedConnection {
  std::string file;
  FileIdentity identity;
  Connection db;
  Statement select;  // prepared once the table exists
  Statement upsert;
  Statement begin;  // BEGIN IMMEDIATE, COMMIT and ROLLBACK, prepared at the first write
  Statement commit;
  Statement rollback;
  bool writeReady = false;    // WAL journal and synchronous=FULL set, table present
  bool checkpointed = false;  // a checkpoint ran since the file's size was last taken
  off_t checkedSize = -1;     // the file's size when it last passed the damage check
  unsigned forkGeneration = 0;
};

// What every settings connection gets once opened: extended result codes, and the
// busy timeout above for another process's write lock.
void ConfigureConnection(sqlite3* db);

// This thread's connection to `file` (whose identity is `identity`), opened with
// `flags` when none fits. Null when SQLite refuses; `error` then holds its code and
// `why` its message with the system's reason.
CachedConnection* ThreadConnection(const std::string& file, const FileIdentity& identity, int flags, int& error,
                                   std::string& why);

// This thread's connection to `file` as it is, without checking the file; null when
// there is none, or it belongs to the parent of a fork.
CachedConnection* KeptConnection(const std::string& file);

// What closing a connection does to its file: folds the log into it, as the last
// connection's close does, or leaves it as it is (a file found damaged).
enum class OnClose { FoldLog, LeaveFileAsIs };

// Closes this thread's connection, if any.
void DropThreadConnection(OnClose onClose = OnClose::FoldLog);

// SQLite's message for the last failure on `db`, with the system's reason when there is one.
std::string DescribeFailure(sqlite3* db);

}  // namespace netconnect::common
