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
#include "platform/common/write_failure.h"

namespace netconnect::common {

namespace {

using netconnect::Utf16View;

SettingsReport NotStored(const std::string& file, const WriteFailure& failure) {
  return {SettingsOutcome::kNotStored,
          "cannot write the settings database " + file + ": " + WhyNotWritten(file, failure)};
}

// What quick_check found: damage, or a check that could not run at all (a file system
// the connection cannot use), which says nothing about the file.
struct DamageCheck {
  std::string damage;  // empty when sound
  bool ran = true;
  WriteFailure failure;  // when it did not run
};

// quick_check before writing: SQLite would write into a damaged file that still has
// a sound header, and such a file must stay as it was found.
DamageCheck CheckForDamage(sqlite3* db) {
  Statement check = Prepare(db, "PRAGMA quick_check(1)");
  const int rc = check ? Sqlite().step(check.get()) : Sqlite().errcode(db);
  if (rc != SQLITE_ROW) {
    const WriteFailure failure = CaptureFailure(db);
    if (IsDamage(failure.code)) return {failure.message, true, {}};
    return {{}, false, failure};
  }
  const auto* answer = reinterpret_cast<const char*>(Sqlite().column_text(check.get(), 0));
  if (answer != nullptr && std::strcmp(answer, "ok") == 0) return {};
  return {answer != nullptr ? answer : "no answer from the check", true, {}};
}

// Switching a new file to WAL needs the file to itself, and SQLite answers "busy" at
// once, without its busy handler, while another process is creating the same file:
// so the wait is ours, bounded like the busy timeout.
bool UseWriteAheadLog(sqlite3* db, WriteFailure& failure) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (true) {
    Statement pragma = Prepare(db, "PRAGMA journal_mode = WAL");
    if (!pragma) {
      failure = CaptureFailure(db);
      return false;
    }
    const int rc = Sqlite().step(pragma.get());
    if (rc == SQLITE_ROW) {
      const auto* mode = reinterpret_cast<const char*>(Sqlite().column_text(pragma.get(), 0));
      if (mode != nullptr && std::strcmp(mode, "wal") == 0) return true;
      failure = {SQLITE_ERROR, 0,
                 std::string("the write-ahead log cannot be used (journal mode ") +
                     (mode != nullptr ? mode : "unknown") + ")"};
      return false;
    }
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline) {
      failure = CaptureFailure(db);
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
  // SQLite may have rolled back already (a full disk ends the transaction itself).
  ~Transaction() {
    if (m_open && Sqlite().get_autocommit(m_connection.db.get()) == 0 && !Step(m_connection.rollback.get())) {
      Execute(m_connection.db.get(), "ROLLBACK");
    }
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

// Each failure is taken where it happens, before the transaction's rollback.
bool Upsert(CachedConnection& connection, Utf16View section, Utf16View name, Utf16View value, WriteFailure& failure) {
  sqlite3* db = connection.db.get();
  const auto failed = [&] {
    failure = CaptureFailure(db);
    return false;
  };
  Transaction transaction(connection);
  if (!transaction.Open()) return failed();
  if (!connection.writeReady && !Execute(db, kCreateTable)) return failed();
  if (!connection.upsert) connection.upsert = Prepare(db, kUpsert);
  if (!connection.upsert) return failed();
  {
    sqlite3_stmt* upsert = connection.upsert.get();
    StatementUse use(upsert);
    if (!BindText(upsert, 1, section) || !BindText(upsert, 2, name) || !BindText(upsert, 3, value)) return failed();
    if (Sqlite().step(upsert) != SQLITE_DONE) return failed();
  }
  return transaction.Commit() || failed();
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
    return {SettingsOutcome::kNotStored,
            "cannot open the settings database " + file + ": " + WhyNotWritten(file, {code, 0, why})};
  }
  sqlite3* db = connection->db.get();
  if (existed && connection->checkedSize != before.st_size) {
    const DamageCheck check = CheckForDamage(db);
    if (!check.ran) {
      DropThreadConnection();
      return NotStored(file, check.failure);
    }
    if (!check.damage.empty()) {
      DropThreadConnection(OnClose::LeaveFileAsIs);
      return {SettingsOutcome::kDamaged,
              "the settings database " + file + " is damaged (" + check.damage + "); it is left as it is"};
    }
    connection->checkedSize = before.st_size;
  }
  WriteFailure failure;
  // FULL syncs the log at every commit, so a returned write survives a power cut,
  // not only a killed process; settings are written rarely enough to afford it.
  if (!connection->writeReady && !UseWriteAheadLog(db, failure)) {
    DropThreadConnection();
    return NotStored(file, failure);
  }
  if (!connection->writeReady && !Execute(db, "PRAGMA synchronous = FULL")) {
    failure = CaptureFailure(db);
    DropThreadConnection();
    return NotStored(file, failure);
  }
  if (!Upsert(*connection, section, name, value, failure)) {
    SettingsReport failed = NotStored(file, failure);
    const bool damaged = IsDamage(failure.code);
    if (damaged) failed.outcome = SettingsOutcome::kDamaged;
    DropThreadConnection(damaged ? OnClose::LeaveFileAsIs : OnClose::FoldLog);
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
