/*
 * Reads and deletes rows of the settings table directly through SQLite, for callers that need more
 * than one value at a time. Both operations take the same path: check that the file exists, open
 * it, prepare a statement, bind the UTF-16 keys, then step. A file or table that is not there yet
 * counts as "nothing stored", while other failures come back as text in the result, not as
 * exceptions.
 */
#include "host/commands/settings_table.h"

#include <cstring>
#include <filesystem>

#include "platform/common/settings_schema.h"
#include "platform/common/sqlite_handles.h"
#include "platform/common/utf16_le.h"

namespace netconnect::host {

namespace {

using netconnect::common::BindText;
using netconnect::common::Connection;
using netconnect::common::OpenConnection;
using netconnect::common::Sqlite;
using netconnect::common::Statement;

// Waits this long for a writer of another process, as a reader of the store does.
constexpr int kBusyTimeoutMs = 2000;

// Call this before any further SQLite call on `db`, since errmsg describes the most recent one.
std::string Why(sqlite3* db, const std::string& file) {
  return "cannot read the settings database " + file + ": " + (db != nullptr ? Sqlite().errmsg(db) : "out of memory");
}

// SQLite reports a missing table with the general SQLITE_ERROR code, so only the message text sets
// it apart from other errors in the statement.
bool NoTable(sqlite3* db) { return std::strstr(Sqlite().errmsg(db), "no such table") != nullptr; }

// Texts are stored as UTF-16LE bytes, two to a unit; the result is empty when the bytes do not
// pair up, as with a length of 5.
std::optional<netconnect::Utf16String> Column(sqlite3_stmt* statement, int column) {
  return netconnect::common::UnpackUtf16Le(Sqlite().column_blob(statement, column),
                                           static_cast<std::size_t>(Sqlite().column_bytes(statement, column)));
}

Connection Open(const std::string& file, int flags, std::string& error) {
  Connection db = OpenConnection(file.c_str(), flags);
  if (!db) {
    error = "cannot open the settings database " + file;
    return nullptr;
  }
  Sqlite().busy_timeout(db.get(), kBusyTimeoutMs);
  return db;
}

}  // namespace

SettingsListing ListSettings(const std::string& file, const std::optional<netconnect::Utf16String>& first) {
  SettingsListing listing;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return listing;
  // Neither caller passes SQLITE_OPEN_CREATE, so a file that vanishes after the exists check is an
  // open error and is not created anew.
  Connection db = Open(file, SQLITE_OPEN_READONLY, listing.error);
  if (!db) return listing;
  const char* sql = first ? "SELECT section, name, value FROM settings WHERE section = ?1 ORDER BY section, name"
                          : "SELECT section, name, value FROM settings ORDER BY section, name";
  sqlite3_stmt* raw = nullptr;
  const int prepared = Sqlite().prepare_v2(db.get(), sql, -1, &raw, nullptr);
  // Owns the statement from here on, so every return below finalizes it; declared after `db`, it
  // is destroyed before the connection closes.
  Statement select(raw);
  if (prepared != SQLITE_OK) {
    if (!NoTable(db.get())) listing.error = Why(db.get(), file);
    return listing;
  }
  // Only the filtered query has a ?1 to bind.
  if (first && !BindText(select.get(), 1, *first)) {
    listing.error = Why(db.get(), file);
    return listing;
  }
  int code = SQLITE_ROW;
  while ((code = Sqlite().step(select.get())) == SQLITE_ROW) {
    auto section = Column(select.get(), 0);
    auto name = Column(select.get(), 1);
    auto value = Column(select.get(), 2);
    if (!section || !name || !value) {
      listing.error = "the settings database " + file + " holds a text with an odd number of bytes";
      return listing;
    }
    listing.settings.push_back({std::move(*section), std::move(*name), std::move(*value)});
  }
  // The loop ends on any code but SQLITE_ROW; only SQLITE_DONE means that all rows were read.
  // After another code the rows so far stay in the listing beside the error.
  if (code != SQLITE_DONE) listing.error = Why(db.get(), file);
  return listing;
}

UnsetResult UnsetSetting(const std::string& file, netconnect::Utf16View first, netconnect::Utf16View second) {
  UnsetResult result;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {UnsetOutcome::kMissing, {}};
  Connection db = Open(file, SQLITE_OPEN_READWRITE, result.error);
  // The outcome starts as kFailed, so returning `result` with its error filled in reports a
  // failure.
  if (!db) return result;
  sqlite3_stmt* raw = nullptr;
  const int prepared =
      Sqlite().prepare_v2(db.get(), "DELETE FROM settings WHERE section = ?1 AND name = ?2", -1, &raw, nullptr);
  Statement remove(raw);
  if (prepared != SQLITE_OK) {
    if (NoTable(db.get())) return {UnsetOutcome::kMissing, {}};
    result.error = Why(db.get(), file);
    return result;
  }
  if (!BindText(remove.get(), 1, first) || !BindText(remove.get(), 2, second) ||
      Sqlite().step(remove.get()) != SQLITE_DONE) {
    result.error = "cannot remove the setting from " + file + ": " + Sqlite().errmsg(db.get());
    return result;
  }
  // A DELETE that matches nothing still ends in SQLITE_DONE, so the count of changed rows decides:
  // 1 gives kRemoved, 0 gives kMissing.
  return {Sqlite().changes(db.get()) > 0 ? UnsetOutcome::kRemoved : UnsetOutcome::kMissing, {}};
}

}  // namespace netconnect::host
