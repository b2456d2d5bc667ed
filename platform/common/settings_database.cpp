// Reading and writing one setting in the SQLite file.
#include "platform/common/settings_database.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/common/sqlite_handles.h"
#include "platform/common/user_data_directory.h"

namespace netconnect::common {

namespace {

using netconnect::Utf16Char;
using netconnect::Utf16String;
using netconnect::Utf16View;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    " section BLOB NOT NULL, name BLOB NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY (section, name)) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM settings WHERE section = ?1 AND name = ?2";
constexpr const char* kUpsert =
    "INSERT INTO settings (section, name, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (section, name) DO UPDATE SET value = excluded.value";

// Little-endian bytes, so a file moves between machines unchanged.
std::vector<unsigned char> ToBytes(Utf16View text) {
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() * 2);
  for (Utf16Char unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  return bytes;
}

std::optional<Utf16String> FromBytes(const void* data, int size) {
  if (size < 0 || size % 2 != 0) return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(data);
  Utf16String text;
  text.reserve(static_cast<std::size_t>(size / 2));
  for (int i = 0; i < size; i += 2) {
    text.push_back(static_cast<Utf16Char>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return text;
}

bool Bind(sqlite3_stmt* statement, int index, const std::vector<unsigned char>& bytes) {
  // A zero-length blob still needs a non-null pointer, or SQLite binds NULL.
  static const unsigned char kEmpty = 0;
  const void* data = bytes.empty() ? &kEmpty : bytes.data();
  return sqlite3_bind_blob(statement, index, data, static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::string DirectoryOf(const std::string& file) {
  const auto slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// quick_check before the first write: SQLite would write into a damaged file that
// still has a sound header, and such a file must stay as it was found.
bool IsSound(sqlite3* db) {
  Statement check = Prepare(db, "PRAGMA quick_check(1)");
  if (!check || sqlite3_step(check.get()) != SQLITE_ROW) return false;
  const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  return answer != nullptr && std::strcmp(answer, "ok") == 0;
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
    if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline) return false;
    pragma.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Rolls back unless committed, so an error leaves no transaction open on close.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : m_db(db) {
    // IMMEDIATE takes the write lock at once, under the busy timeout; a deferred
    // transaction could meet a newer snapshot at its first write and fail at once.
    m_open = Execute(db, "BEGIN IMMEDIATE");
  }
  ~Transaction() {
    if (m_open) Execute(m_db, "ROLLBACK");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool Open() const { return m_open; }
  bool Commit() {
    if (!m_open || !Execute(m_db, "COMMIT")) return false;
    m_open = false;
    return true;
  }

 private:
  sqlite3* m_db;
  bool m_open = false;
};

}  // namespace

std::optional<Utf16String> ReadSetting(const std::string& file, Utf16View section, Utf16View name) {
  // No SQLITE_OPEN_CREATE: reading never makes a file. Read-write (falling back to
  // read-only on a protected file) lets a reader join the WAL's shared memory.
  Connection db = OpenConnection(file.c_str(), SQLITE_OPEN_READWRITE);
  if (!db) return std::nullopt;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  Statement select = Prepare(db.get(), kSelect);
  if (!select) return std::nullopt;
  if (!Bind(select.get(), 1, ToBytes(section)) || !Bind(select.get(), 2, ToBytes(name))) return std::nullopt;
  if (sqlite3_step(select.get()) != SQLITE_ROW) return std::nullopt;
  const void* data = sqlite3_column_blob(select.get(), 0);
  const int size = sqlite3_column_bytes(select.get(), 0);
  if (size == 0) return Utf16String();
  if (data == nullptr) return std::nullopt;
  return FromBytes(data, size);
}

bool WriteSetting(const std::string& file, Utf16View section, Utf16View name, Utf16View value) {
  const bool existed = Exists(file);
  Connection db = OpenConnection(file.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return false;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  if (existed && !IsSound(db.get())) return false;
  // FULL syncs the log at every commit, so a returned write survives a power cut,
  // not only a killed process; settings are written rarely enough to afford it.
  if (!UseWriteAheadLog(db.get()) || !Execute(db.get(), "PRAGMA synchronous = FULL")) return false;

  Transaction transaction(db.get());
  if (!transaction.Open() || !Execute(db.get(), kCreateTable)) return false;
  Statement upsert = Prepare(db.get(), kUpsert);
  if (!upsert) return false;
  if (!Bind(upsert.get(), 1, ToBytes(section)) || !Bind(upsert.get(), 2, ToBytes(name)) ||
      !Bind(upsert.get(), 3, ToBytes(value))) {
    return false;
  }
  if (sqlite3_step(upsert.get()) != SQLITE_DONE) return false;
  upsert.reset();
  if (!transaction.Commit()) return false;
  // A new file's directory entry must reach the disk too, or the whole file may vanish.
  return existed || SyncDirectory(DirectoryOf(file));
}

}  // namespace netconnect::common
