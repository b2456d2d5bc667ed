// The per-thread settings connection and its renewal after fork().
#include "platform/common/settings_connection.h"

#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace netconnect::common {

namespace {

// Counts the forks this process has been the child of; a connection opened under
// another count belongs to an ancestor process.
std::atomic<unsigned> g_forkGeneration{0};

void CountFork() { g_forkGeneration.fetch_add(1, std::memory_order_relaxed); }

[[maybe_unused]] const int kForkHandlerRegistered = pthread_atfork(nullptr, nullptr, CountFork);

// Closed without the checkpoint on close: a child after fork holds none of the
// parent's locks, so it must not fold or remove a log others still use, and a damaged
// file must not be written.
void Abandon(CachedConnection& connection) {
  if (connection.db) Sqlite().db_config(connection.db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// SQLite's automatic checkpoint, done here so a writer knows when the file's size may
// have changed under its own hand and must be taken again.
int CheckpointAfterCommit(void* context, sqlite3* db, const char* schema, int frames) {
  if (frames >= kCheckpointFrames) {
    Sqlite().wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    static_cast<CachedConnection*>(context)->checkpointed = true;
  }
  return SQLITE_OK;
}

thread_local std::unique_ptr<CachedConnection> t_connection;

}  // namespace

std::string DescribeFailure(sqlite3* db) {
  if (db == nullptr) return "out of memory";
  std::string text = Sqlite().errmsg(db);
  if (const int system = Sqlite().system_errno(db); system != 0)
    text += std::string(" (") + std::strerror(system) + ")";
  return text;
}

void ConfigureConnection(sqlite3* db) {
  Sqlite().extended_result_codes(db, 1);
  Sqlite().busy_timeout(db, kBusyTimeoutMs);
}

CachedConnection* ThreadConnection(const std::string& file, const FileIdentity& identity, int flags, int& error,
                                   std::string& why) {
  const unsigned generation = g_forkGeneration.load(std::memory_order_relaxed);
  if (t_connection) {
    if (t_connection->forkGeneration != generation) {
      Abandon(*t_connection);
      t_connection.reset();
    } else if (t_connection->file == file && t_connection->identity == identity) {
      return t_connection.get();
    } else {
      t_connection.reset();
    }
  }
  const SqliteLibrary* sqlite = LoadSqlite();
  if (sqlite == nullptr) {
    error = SQLITE_CANTOPEN;
    why = std::string("cannot load ") + kSqliteLibraryFile;
    return nullptr;
  }
  sqlite3* raw = nullptr;
  // One thread uses the connection, so SQLite's own per-connection mutex is not needed.
  error = sqlite->open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);
  if (error != SQLITE_OK) {
    why = DescribeFailure(db.get());
    return nullptr;
  }
  ConfigureConnection(db.get());
  auto connection = std::make_unique<CachedConnection>();
  connection->file = file;
  connection->identity = identity;
  connection->db = std::move(db);
  connection->forkGeneration = generation;
  Sqlite().wal_hook(connection->db.get(), CheckpointAfterCommit, connection.get());
  t_connection = std::move(connection);
  return t_connection.get();
}

CachedConnection* KeptConnection(const std::string& file) {
  if (!t_connection || t_connection->file != file ||
      t_connection->forkGeneration != g_forkGeneration.load(std::memory_order_relaxed)) {
    return nullptr;
  }
  return t_connection.get();
}

void DropThreadConnection(OnClose onClose) {
  // An empty log folds nothing in: the usual close then only removes the files it made.
  struct stat log {};
  if (t_connection && onClose == OnClose::LeaveFileAsIs && stat((t_connection->file + "-wal").c_str(), &log) == 0 &&
      log.st_size > 0) {
    Abandon(*t_connection);
  }
  t_connection.reset();
}

}  // namespace netconnect::common
