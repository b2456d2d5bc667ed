#pragma once
// Owning handles for SQLite connections and statements.
#include <memory>

#include "platform/common/sqlite_library.h"

namespace netconnect::common {

struct ConnectionCloser {
  // close_v2 finishes even with statements left open, so a failure path cannot leak.
  void operator()(sqlite3* db) const { Sqlite().close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { Sqlite().finalize(statement); }
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens with `flags`; null when SQLite cannot be loaded or refuses (the half-open handle is closed).
inline Connection OpenConnection(const char* path, int flags) {
  const SqliteLibrary* sqlite = LoadSqlite();
  if (sqlite == nullptr) return nullptr;
  sqlite3* raw = nullptr;
  const int rc = sqlite->open_v2(path, &raw, flags, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) return nullptr;
  return db;
}

// Null when the text does not compile (for example on a file that is no database).
inline Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (Sqlite().prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    Sqlite().finalize(raw);
    return nullptr;
  }
  return Statement(raw);
}

// Steps a prepared statement through every row it yields; true when it ended without error.
inline bool StepToEnd(sqlite3_stmt* statement) {
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = Sqlite().step(statement);
  return rc == SQLITE_DONE;
}

// Runs one statement without parameters to its end.
inline bool Execute(sqlite3* db, const char* sql) {
  Statement statement = Prepare(db, sql);
  return statement && StepToEnd(statement.get());
}

}  // namespace netconnect::common
