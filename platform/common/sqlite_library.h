#pragma once
// SQLite's calls, taken from the library on the first settings call instead of binding it
// at every start: the library is linked with BIND_NOW, so loading it with the process
// costs a command that never reads a setting about a fifth of its start.
#include <sqlite3.h>

namespace netconnect::common {

// The SQLite functions the settings store and the host's settings commands call.
// clang-format off
#define NETCONNECT_SQLITE_CALLS(X) \
  X(bind_blob64) X(busy_timeout) X(changes) X(clear_bindings) X(close_v2) X(column_blob) \
  X(column_bytes) X(column_text) X(db_config) X(errcode) X(errmsg) X(extended_errcode) \
  X(extended_result_codes) X(finalize) X(get_autocommit) X(open_v2) X(prepare_v2) X(reset) \
  X(step) X(system_errno) X(vfs_find) X(wal_checkpoint_v2) X(wal_hook)
// clang-format on

struct SqliteLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument names a member; it is no expression.
#define NETCONNECT_SQLITE_FIELD(name) decltype(&::sqlite3_##name) name;
  NETCONNECT_SQLITE_CALLS(NETCONNECT_SQLITE_FIELD)
#undef NETCONNECT_SQLITE_FIELD
};

// The library's file, as the dynamic linker would find it for a program linked with it.
inline constexpr const char* kSqliteLibraryFile = "libsqlite3.so.0";

// Loads the library once per process (thread-safe); null when it or one of its calls is
// missing, and then every later call answers null too.
const SqliteLibrary* LoadSqlite();

// The loaded calls: only for a caller that holds a connection or statement, which
// LoadSqlite answered first.
inline const SqliteLibrary& Sqlite() { return *LoadSqlite(); }

}  // namespace netconnect::common
