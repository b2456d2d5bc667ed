// Reading one setting: through the thread's kept connection, or, where that cannot
// work on this file system, through a read-only open that writes nothing.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/common/settings_connection.h"
#include "platform/common/settings_database.h"
#include "platform/common/settings_schema.h"

namespace netconnect::common {

namespace {

using netconnect::Utf16String;
using netconnect::Utf16View;

SettingRead Failure(SettingsOutcome outcome, std::string reason) { return {{outcome, std::move(reason)}, {}}; }

SettingRead Damaged(const std::string& file, const std::string& what) {
  return Failure(SettingsOutcome::kDamaged, "the settings database " + file + " is damaged: " + what);
}

// A lookup that failed in a way a read-only open might get past: the log's index file
// could not be made or grown (read-only folder or mount, full disk), or no write access.
bool NeedsAnotherOpen(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_IOERR ||
         primary == SQLITE_FULL || primary == SQLITE_PERM;
}

struct Lookup {
  int code = SQLITE_OK;  // SQLITE_ROW found, SQLITE_DONE missing, else the failure
  Utf16String value;
  bool oddValue = false;
};

Lookup Run(sqlite3_stmt* select, Utf16View section, Utf16View name) {
  Lookup lookup;
  StatementUse use(select);
  if (!BindText(select, 1, section) || !BindText(select, 2, name)) {
    lookup.code = SQLITE_NOMEM;
    return lookup;
  }
  lookup.code = Sqlite().step(select);
  if (lookup.code == SQLITE_ROW) {
    const void* data = Sqlite().column_blob(select, 0);
    const int size = Sqlite().column_bytes(select, 0);
    lookup.oddValue = !FromBytes(data, size, lookup.value);
  }
  return lookup;
}

// The statement on `db`; null with `code` set when it does not compile. "No such
// table" is a database without settings yet, and answers SQLITE_DONE.
Statement PrepareSelect(sqlite3* db, int& code) {
  sqlite3_stmt* raw = nullptr;
  code = Sqlite().prepare_v2(db, kSelect, -1, &raw, nullptr);
  Statement select(raw);
  if (code == SQLITE_OK) return select;
  if ((code & 0xFF) == SQLITE_ERROR && std::strstr(Sqlite().errmsg(db), "no such table") != nullptr) code = SQLITE_DONE;
  return nullptr;
}

SettingRead Answer(const std::string& file, sqlite3* db, const Lookup& lookup) {
  if (lookup.code == SQLITE_DONE) return Failure(SettingsOutcome::kMissing, {});
  if (lookup.code == SQLITE_ROW) {
    if (lookup.oddValue) return Damaged(file, "a stored value has an odd number of bytes");
    return {{SettingsOutcome::kDone, {}}, lookup.value};
  }
  if (IsDamage(lookup.code)) return Damaged(file, DescribeFailure(db));
  return Failure(SettingsOutcome::kUnreadable,
                 "cannot read the settings database " + file + ": " + DescribeFailure(db));
}

// One lookup on a connection of its own, opened as `path` with `flags`.
SettingRead ReadOnce(const std::string& file, const std::string& path, int flags, Utf16View section, Utf16View name,
                     int& code) {
  Connection db = OpenConnection(path.c_str(), flags);
  if (!db) {
    code = SQLITE_CANTOPEN;
    return Failure(SettingsOutcome::kUnreadable, "cannot open the settings database " + file);
  }
  ConfigureConnection(db.get());
  Statement select = PrepareSelect(db.get(), code);
  Lookup lookup;
  lookup.code = code;
  if (select) lookup = Run(select.get(), section, name);
  code = lookup.code;
  return Answer(file, db.get(), lookup);
}

std::string Uri(const std::string& file, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : file) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '%' || byte == '?' || byte == '#' || byte < 0x21 || byte > 0x7E) {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

bool HoldsNoLog(const std::string& file) {
  struct stat info {};
  return stat((file + "-wal").c_str(), &info) != 0 ? errno == ENOENT : info.st_size == 0;
}

// A plain read-only open joins an index file that exists; without one, and with no
// log to fold in, the file alone is the whole database and is read as immutable.
SettingRead ReadWithoutWriting(const std::string& file, Utf16View section, Utf16View name, SettingRead first) {
  int code = SQLITE_OK;
  SettingRead read = ReadOnce(file, file, SQLITE_OPEN_READONLY, section, name, code);
  if (!NeedsAnotherOpen(code)) return read;
  if (!HoldsNoLog(file)) {
    first.report.reason += "; its write-ahead log cannot be read here without an index file";
    return first;
  }
  read = ReadOnce(file, Uri(file, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, section, name, code);
  return NeedsAnotherOpen(code) ? first : read;
}

}  // namespace

bool FromBytes(const void* data, int size, Utf16String& text) {
  if (size < 0) return false;
  if (size == 0) {
    text.clear();
    return true;
  }
  if (data == nullptr) return false;
  auto units = UnpackUtf16Le(data, static_cast<std::size_t>(size));
  if (!units) return false;
  text = std::move(*units);
  return true;
}

SettingRead ReadSetting(const std::string& file, Utf16View section, Utf16View name, bool fileJustChecked) {
  CachedConnection* connection = fileJustChecked ? KeptConnection(file) : nullptr;
  int code = SQLITE_OK;
  if (connection == nullptr) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return Failure(SettingsOutcome::kMissing, {});
      return Failure(SettingsOutcome::kUnreadable,
                     "cannot reach the settings database " + file + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
      return Failure(SettingsOutcome::kUnreadable, file + " is not a regular file, so no settings database");
    }
    std::string why;
    // No SQLITE_OPEN_CREATE: reading never makes the database. Read-write (SQLite falls
    // back to read-only on a protected file) lets a reader join the log's shared index.
    connection = ThreadConnection(file, {info.st_dev, info.st_ino}, SQLITE_OPEN_READWRITE, code, why);
    if (connection == nullptr) {
      SettingRead first =
          Failure(SettingsOutcome::kUnreadable, "cannot open the settings database " + file + ": " + why);
      return NeedsAnotherOpen(code) ? ReadWithoutWriting(file, section, name, std::move(first)) : first;
    }
  }
  if (!connection->select) connection->select = PrepareSelect(connection->db.get(), code);
  Lookup lookup;
  lookup.code = code;
  if (connection->select) lookup = Run(connection->select.get(), section, name);
  SettingRead read = Answer(file, connection->db.get(), lookup);
  if (read.report.outcome == SettingsOutcome::kDone || read.report.outcome == SettingsOutcome::kMissing) return read;
  // A connection that met damage or a file system it cannot use is not kept.
  DropThreadConnection(read.report.outcome == SettingsOutcome::kDamaged ? OnClose::LeaveFileAsIs : OnClose::FoldLog);
  return NeedsAnotherOpen(lookup.code) ? ReadWithoutWriting(file, section, name, std::move(read)) : read;
}

}  // namespace netconnect::common
