// Storing one setting through the thread's kept connection.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/common/settings_connection.h"
#include "platform/common/settings_database.h"
#include "platform/common/settings_schema.h"
#include "platform/common/user_data_directory.h"

namespace netconnect::common {

namespace {

using netconnect::Utf16View;

SettingsReport NotStored(const std::string& file, sqlite3* db) {
  return {SettingsOutcome::kNotStored, "cannot write the settings database " + file + ": " + DescribeFailure(db)};
}

// quick_check before writing: SQLite would write into a damaged file that still has
// a sound header, and such a file must stay as it was found. Empty when sound.
std::string Damage(sqlite3* db) {
  Statement check = Prepare(db, "PRAGMA quick_check(1)");
  if (!check) return DescribeFailure(db);
  const int rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return DescribeFailure(db);
  const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  if (answer != nullptr && std::strcmp(answer, "ok") == 0) return {};
  return answer != nullptr ? answer : "no answer from the check";
}

// Switching a new file to WAL needs the file to itself, and SQLite answers "busy" at
// once, without its busy handler, while another process is creating the same file:
// so the wait is ours, bounded like the busy timeout.
bool UseWriteAheadLog(sqlite3* db) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (true) {
    Statement pragma = Prepare(db, "PRAGMA journal_mode = WAL");
    if (!pragma) return false;
    const int rc = sqlite3_step(pragma.get());
    if (rc == SQLITE_ROW) {
      const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(pragma.get(), 0));
      return mode != nullptr && std::strcmp(mode, "wal") == 0;
    }
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    pragma.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Rolls back unless committed, so an error leaves no transaction open on the kept connection.
class Transaction {
 public:
  explicit Transaction(CachedConnection& connection) : m_connection(connection) {
    sqlite3* db = connection.db.get();
    if (!connection.begin) {
      // IMMEDIATE takes the write lock at once, under the busy timeout; a deferred
      // transaction could meet a newer snapshot at its first write and fail at once.
      connection.begin = Prepare(db, "BEGIN IMMEDIATE");
      connection.commit = Prepare(db, "COMMIT");
      connection.rollback = Prepare(db, "ROLLBACK");
    }
    m_open = connection.begin && connection.commit && connection.rollback && Step(connection.begin.get());
  }
  ~Transaction() {
    if (m_open && !Step(m_connection.rollback.get())) Execute(m_connection.db.get(), "ROLLBACK");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool Open() const { return m_open; }
  bool Commit() {
    if (!m_open || !Step(m_connection.commit.get())) return false;
    m_open = false;
    return true;
  }

 private:
  CachedConnection& m_connection;
  bool m_open = false;
};

bool Upsert(CachedConnection& connection, Utf16View section, Utf16View name, Utf16View value) {
  sqlite3* db = connection.db.get();
  Transaction transaction(connection);
  if (!transaction.Open()) return false;
  if (!connection.writeReady && !Execute(db, kCreateTable)) return false;
  if (!connection.upsert) connection.upsert = Prepare(db, kUpsert);
  if (!connection.upsert) return false;
  {
    sqlite3_stmt* upsert = connection.upsert.get();
    StatementUse use(upsert);
    if (!BindText(upsert, 1, section) || !BindText(upsert, 2, name) || !BindText(upsert, 3, value)) return false;
    if (sqlite3_step(upsert) != SQLITE_DONE) return false;
  }
  return transaction.Commit();
}

}  // namespace

SettingsReport WriteSetting(const std::string& file, Utf16View section, Utf16View name, Utf16View value) {
  struct stat before {};
  const bool existed = stat(file.c_str(), &before) == 0;
  if (!existed && errno != ENOENT && errno != ENOTDIR) {
    return {SettingsOutcome::kNotStored, "cannot reach the settings database " + file + ": " + std::strerror(errno)};
  }
  // An existing file vouches for its folder; only a first write makes folders.
  if (std::string why; !existed && !MakeDirectories(DirectoryOf(file), why)) {
    return {SettingsOutcome::kNotStored, why};
  }
  if (existed && !S_ISREG(before.st_mode)) {
    return {SettingsOutcome::kNotStored, file + " is not a regular file, so no settings database"};
  }
  int code = SQLITE_OK;
  std::string why;
  const FileIdentity identity = existed ? FileIdentity{before.st_dev, before.st_ino} : FileIdentity{};
  CachedConnection* connection =
      ThreadConnection(file, identity, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, code, why);
  if (connection == nullptr) {
    return {SettingsOutcome::kNotStored, "cannot open the settings database " + file + ": " + why};
  }
  sqlite3* db = connection->db.get();
  if (existed && connection->checkedSize != before.st_size) {
    if (const std::string damage = Damage(db); !damage.empty()) {
      DropThreadConnection(true);
      return {SettingsOutcome::kDamaged,
              "the settings database " + file + " is damaged (" + damage + "); it is left as it is"};
    }
    connection->checkedSize = before.st_size;
  }
  // FULL syncs the log at every commit, so a returned write survives a power cut,
  // not only a killed process; settings are written rarely enough to afford it.
  if (!connection->writeReady && (!UseWriteAheadLog(db) || !Execute(db, "PRAGMA synchronous = FULL"))) {
    SettingsReport failed = NotStored(file, db);
    DropThreadConnection();
    return failed;
  }
  if (!Upsert(*connection, section, name, value)) {
    SettingsReport failed = NotStored(file, db);
    const bool damaged = IsDamage(sqlite3_extended_errcode(db));
    if (damaged) failed.outcome = SettingsOutcome::kDamaged;
    DropThreadConnection(damaged);
    return failed;
  }
  connection->writeReady = true;
  // A new file's directory entry must reach the disk too, or the whole file may vanish.
  if (!existed && !SyncDirectory(DirectoryOf(file))) {
    return {SettingsOutcome::kNotStored, "cannot make the new settings database " + file + " durable in its folder"};
  }
  // The size after our own checkpoint, or of the file just made, is known to be sound.
  struct stat after {};
  if ((!existed || connection->checkpointed) && stat(file.c_str(), &after) == 0) {
    connection->identity = {after.st_dev, after.st_ino};
    connection->checkedSize = after.st_size;
    connection->checkpointed = false;
  }
  return {SettingsOutcome::kDone, {}};
}

}  // namespace netconnect::common
