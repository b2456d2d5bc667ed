#pragma once
// The settings table's statements and how texts are bound to them.
#include <netconnect/utf16_string.h>

#include <bit>
#include <string>

#include "platform/common/sqlite_handles.h"
#include "platform/common/utf16_le.h"

namespace netconnect::common {

inline constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    " section BLOB NOT NULL, name BLOB NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY (section, name)) WITHOUT ROWID";
inline constexpr const char* kSelect = "SELECT value FROM settings WHERE section = ?1 AND name = ?2";
inline constexpr const char* kUpsert =
    "INSERT INTO settings (section, name, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (section, name) DO UPDATE SET value = excluded.value";

// Binds the text's little-endian bytes. On a little-endian machine those are the
// units' own bytes, bound without a copy: `text` must outlive the statement's use.
inline bool BindText(sqlite3_stmt* statement, int index, netconnect::Utf16View text) {
  // A zero-length blob still needs a non-null pointer, or SQLite binds NULL.
  static constexpr char kEmpty = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const void* data = text.empty() ? static_cast<const void*>(&kEmpty) : static_cast<const void*>(text.data());
    return Sqlite().bind_blob64(statement, index, data, text.size() * 2, SQLITE_STATIC) == SQLITE_OK;
  } else {
    const std::string bytes = PackUtf16Le(text);
    return Sqlite().bind_blob64(statement, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(),
                                SQLITE_TRANSIENT) == SQLITE_OK;
  }
}

// Runs a kept statement without parameters to its end and makes it ready again.
inline bool Step(sqlite3_stmt* statement) {
  const bool done = StepToEnd(statement);
  Sqlite().reset(statement);
  return done;
}

// Resets a kept statement on every way out, so it holds no read lock between calls.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : m_statement(statement) {}
  ~StatementUse() {
    Sqlite().reset(m_statement);
    Sqlite().clear_bindings(m_statement);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* m_statement;
};

// Whether a result code says the file is no sound database.
inline bool IsDamage(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace netconnect::common
