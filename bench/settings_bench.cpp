// The settings store: SetSetting and MyGetSetting with 1, 10,000, 100,000 and 1,000,000 keys
// stored, against the floors a store on SQLite cannot go below: one upsert in its own
// transaction on an open WAL connection with the same synchronous setting, and one
// prepared point query on an open connection. Writes wait for the disk, so every line
// is measured in real time.
#include <benchmark/benchmark.h>
#include <netconnect/util/common_wrappers.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/common/settings_location.h"
#include "platform/common/settings_schema.h"

namespace {

namespace fs = std::filesystem;
using netconnect::Utf16String;
using netconnect::common::Connection;
using netconnect::common::Execute;
using netconnect::common::OpenConnection;
using netconnect::common::Prepare;
using netconnect::common::Statement;

const Utf16String kSection = netconnect::FromUtf8("bench");

Utf16String Key(long i) { return netconnect::FromUtf8("key " + std::to_string(i)); }

// A data directory per key count, filled once per run in one transaction and removed at exit.
class Stores {
 public:
  ~Stores() {
    std::error_code ignored;
    if (!m_root.empty()) fs::remove_all(m_root, ignored);
  }
  const fs::path& For(long keys) {
    if (m_root.empty()) {
      std::string pattern = (fs::temp_directory_path() / "nc-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      m_root = pattern;
    }
    auto found = m_dirs.find(keys);
    if (found != m_dirs.end()) return found->second;
    const fs::path dir = m_root / std::to_string(keys);
    fs::create_directories(dir);
    Fill((dir / netconnect::common::kSettingsFileName).string(), keys);
    return m_dirs.emplace(keys, dir).first->second;
  }

 private:
  static void Fill(const std::string& file, long keys) {
    Connection db = OpenConnection(file.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Execute(db.get(), "PRAGMA journal_mode = WAL");
    Execute(db.get(), netconnect::common::kCreateTable);
    Execute(db.get(), "BEGIN");
    Statement upsert = Prepare(db.get(), netconnect::common::kUpsert);
    for (long i = 0; i < keys; ++i) {
      const Utf16String key = Key(i);
      const Utf16String value = netconnect::FromUtf8("value of " + std::to_string(i));
      netconnect::common::BindText(upsert.get(), 1, kSection);
      netconnect::common::BindText(upsert.get(), 2, key);
      netconnect::common::BindText(upsert.get(), 3, value);
      // An unfilled store would be measured as a small one.
      if (!netconnect::common::Step(upsert.get())) throw std::runtime_error("cannot fill the store");
    }
    Execute(db.get(), "COMMIT");
  }

  fs::path m_root;
  std::map<long, fs::path> m_dirs;
};

Stores& TheStores() {
  static Stores stores;
  return stores;
}

// Points libCommon at the store with `keys` keys for the benchmark's lifetime.
class UseStore {
 public:
  explicit UseStore(long keys) : m_dir(TheStores().For(keys)) {
    setenv(netconnect::common::kDataDirVariable, m_dir.c_str(), 1);
  }
  ~UseStore() { unsetenv(netconnect::common::kDataDirVariable); }
  UseStore(const UseStore&) = delete;
  UseStore& operator=(const UseStore&) = delete;
  std::string File() const { return (m_dir / netconnect::common::kSettingsFileName).string(); }

 private:
  fs::path m_dir;
};

// Sixteen keys spread over the table in turn: what grows with the store is the depth
// of its tree, while the pages touched stay as few as with one key stored.
constexpr long kKeysInTurn = 16;
long Next(long i, long keys) { return (i % kKeysInTurn) * keys / kKeysInTurn; }

// Before a side is timed: every key it will touch visited once, so the pages a side
// before it (another store of the same file system) pushed out of the caches are read
// back here and not inside the timing, then the log folded into the file, so each side
// starts with an empty log and meets its checkpoints at the same counts.
template <typename Visit>
void StartSide(const std::string& file, long keys, Visit visit) {
  for (long i = 0; i < kKeysInTurn; ++i) visit(Next(i, keys));
  Connection db = OpenConnection(file.c_str(), SQLITE_OPEN_READWRITE);
  if (!db || !Execute(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)")) throw std::runtime_error("cannot fold the log");
}

void BM_Settings_SetSetting(benchmark::State& state) {
  const long keys = state.range(0);
  UseStore store(keys);
  const Utf16String value = netconnect::FromUtf8("a new value");
  // The connection and its one damage check, then the keys of the side.
  StartSide(store.File(), keys, [&](long key) { SetSetting(kSection, Key(key), value); });
  long i = 0;
  for (auto _ : state) {
    bool stored = SetSetting(kSection, Key(Next(i++, keys)), value);
    benchmark::DoNotOptimize(stored);
  }
}
BENCHMARK(BM_Settings_SetSetting)->Arg(1)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

void BM_Settings_FloorUpsert(benchmark::State& state) {
  const long keys = state.range(0);
  UseStore store(keys);
  Connection db = OpenConnection(store.File().c_str(), SQLITE_OPEN_READWRITE);
  Execute(db.get(), "PRAGMA journal_mode = WAL");
  Execute(db.get(), "PRAGMA synchronous = FULL");
  Statement begin = Prepare(db.get(), "BEGIN IMMEDIATE");
  Statement commit = Prepare(db.get(), "COMMIT");
  Statement upsert = Prepare(db.get(), netconnect::common::kUpsert);
  const Utf16String value = netconnect::FromUtf8("a new value");
  const auto write = [&](long key) {
    netconnect::common::Step(begin.get());
    const Utf16String name = Key(key);
    netconnect::common::BindText(upsert.get(), 1, kSection);
    netconnect::common::BindText(upsert.get(), 2, name);
    netconnect::common::BindText(upsert.get(), 3, value);
    benchmark::DoNotOptimize(sqlite3_step(upsert.get()));
    sqlite3_reset(upsert.get());
    netconnect::common::Step(commit.get());
  };
  StartSide(store.File(), keys, write);
  long i = 0;
  for (auto _ : state) write(Next(i++, keys));
}
BENCHMARK(BM_Settings_FloorUpsert)->Arg(1)->Arg(100000)->UseRealTime();

void BM_Settings_MyGetSetting(benchmark::State& state) {
  const long keys = state.range(0);
  UseStore store(keys);
  StartSide(store.File(), keys, [](long key) { benchmark::DoNotOptimize(MyGetSetting(kSection, Key(key))); });
  long i = 0;
  for (auto _ : state) {
    Utf16String value = MyGetSetting(kSection, Key(Next(i++, keys)));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_Settings_MyGetSetting)->Arg(1)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

void BM_Settings_FloorPointQuery(benchmark::State& state) {
  const long keys = state.range(0);
  UseStore store(keys);
  Connection db = OpenConnection(store.File().c_str(), SQLITE_OPEN_READWRITE);
  Statement select = Prepare(db.get(), netconnect::common::kSelect);
  const auto read = [&](long key) {
    const Utf16String name = Key(key);
    netconnect::common::BindText(select.get(), 1, kSection);
    netconnect::common::BindText(select.get(), 2, name);
    if (sqlite3_step(select.get()) == SQLITE_ROW) {
      auto value = netconnect::common::UnpackUtf16Le(sqlite3_column_blob(select.get(), 0),
                                                     static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
      benchmark::DoNotOptimize(value);
    }
    sqlite3_reset(select.get());
  };
  StartSide(store.File(), keys, read);
  long i = 0;
  for (auto _ : state) read(Next(i++, keys));
}
BENCHMARK(BM_Settings_FloorPointQuery)->Arg(1)->Arg(100000)->UseRealTime();

}  // namespace
