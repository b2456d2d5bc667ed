// A stored value reads back wherever the file can be read at all: in a read-only
// folder, on a read-only mount, on a full disk, where the normal open must create
// the log's index file and cannot. What cannot be read is reported as such.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "platform/common/settings_report.h"
#include "tests/common/child_process.h"
#include "tests/common/data_dir_fixture.h"
#include "tests/common/settings_helpers.h"

namespace {

namespace fs = std::filesystem;
using netconnect::common::LastSettingsReport;
using netconnect::common::SettingsOutcome;
using netconnect::test::ChildSetup;
using netconnect::test::Store;
using netconnect::test::U;

const netconnect::Utf16String kValue = U(u"kept through it all");

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A database holding group/item, closed, so only the main file is left.
std::string StoreAndClose(const fs::path&) {
  if (!Store(U(u"group"), U(u"item"), kValue)) return "the first write failed: " + LastSettingsReport().reason;
  netconnect::common::CloseSettingsConnection();
  return {};
}

// A database whose value is only in the log: a writer that ended without closing.
std::string StoreAndDie(const fs::path& dir) {
  const pid_t writer = netconnect::test::Spawn([] { return Store(U(u"group"), U(u"item"), kValue) ? 0 : 3; });
  if (!netconnect::test::ExitedWith(netconnect::test::WaitFor(writer), 0)) return "the writer failed";
  if (!fs::exists(dir / "settings.sqlite3-wal")) return "the writer left no log";
  return {};
}

std::string MountTmpfs(const fs::path& dir, const char* options) {
  fs::create_directories(dir);
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0) return Errno("mount tmpfs");
  return {};
}

std::string RemountReadOnly(const fs::path& dir) {
  if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return Errno("remount read-only");
  return {};
}

std::string FillDisk(const fs::path& dir) {
  std::ofstream filler(dir / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  // The mount is small, so this ends within its size.
  for (int i = 0; i < 100000 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i) {
    filler.flush();
  }
  return {};
}

struct Case {
  const char* name;
  ChildSetup setup;
  std::function<std::string(const fs::path& dir)> prepare;
  SettingsOutcome read;      // kDone: the value comes back
  const char* whyNotStored;  // a piece of the refused write's reason
};

std::string Then(const std::string& first, const std::function<std::string()>& next) {
  return first.empty() ? next() : first;
}

const Case kCases[] = {
    {"ReadOnlyFolder", ChildSetup::kUnprivileged,
     [](const fs::path& dir) {
       return Then(StoreAndClose(dir), [&] { return chmod(dir.c_str(), 0555) == 0 ? "" : Errno("chmod"); });
     },
     SettingsOutcome::kDone, "no permission to write in its folder"},
    {"UnwritableFile", ChildSetup::kUnprivileged,
     [](const fs::path& dir) {
       return Then(StoreAndClose(dir),
                   [&] { return chmod((dir / "settings.sqlite3").c_str(), 0444) == 0 ? "" : Errno("chmod"); });
     },
     SettingsOutcome::kDone, "no permission to write the file"},
    {"ReadOnlyMount", ChildSetup::kPrivateMounts,
     [](const fs::path& dir) {
       return Then(MountTmpfs(dir, "size=1m"),
                   [&] { return Then(StoreAndClose(dir), [&] { return RemountReadOnly(dir); }); });
     },
     SettingsOutcome::kDone, "read-only file system"},
    {"ReadOnlyMountWithTheValueOnlyInTheLog", ChildSetup::kPrivateMounts,
     [](const fs::path& dir) {
       return Then(MountTmpfs(dir, "size=1m"),
                   [&] { return Then(StoreAndDie(dir), [&] { return RemountReadOnly(dir); }); });
     },
     SettingsOutcome::kDone, "read-only file system"},
    {"ReadOnlyMountWithALogButNoIndex", ChildSetup::kPrivateMounts,
     [](const fs::path& dir) {
       return Then(MountTmpfs(dir, "size=1m"), [&] {
         return Then(StoreAndDie(dir), [&] {
           fs::remove(dir / "settings.sqlite3-shm");
           return RemountReadOnly(dir);
         });
       });
     },
     SettingsOutcome::kUnreadable, "read-only file system"},
    {"FullDisk", ChildSetup::kPrivateMounts,
     [](const fs::path& dir) {
       return Then(MountTmpfs(dir, "size=256k"),
                   [&] { return Then(StoreAndClose(dir), [&] { return FillDisk(dir); }); });
     },
     SettingsOutcome::kDone, "disk full"},
    // The disk fills under an open connection: the write fails inside its transaction,
    // whose rollback must not put its own message in place of the real one.
    {"FullDiskUnderAnOpenConnection", ChildSetup::kPrivateMounts,
     [](const fs::path& dir) {
       return Then(MountTmpfs(dir, "size=256k"), [&] {
         if (!Store(U(u"group"), U(u"item"), kValue)) return "the first write failed: " + LastSettingsReport().reason;
         return FillDisk(dir);
       });
     },
     SettingsOutcome::kDone, "disk full"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Empty when the read reports `outcome` (with the value when found) and a write is
// refused, not as damage, for a reason that holds `whyNotStored`.
std::string ReadsAsExpected(SettingsOutcome outcome, const std::string& whyNotStored) {
  const int n = CGlobalFunction::GetSetting(U(u"group").c_str(), U(u"item").c_str(), nullptr, 0);
  const auto report = LastSettingsReport();
  if (report.outcome != outcome) return "the read reported \"" + report.reason + "\"";
  if (outcome == SettingsOutcome::kDone) {
    if (n != static_cast<int>(kValue.size())) return "the read answered length " + std::to_string(n);
    if (netconnect::test::Stored(U(u"group"), U(u"item")) != kValue) return "the value read back differs";
  } else if (n != 0 || report.reason.empty()) {
    return "an unreadable setting answered a length or gave no reason";
  }
  if (Store(U(u"group"), U(u"other"), U(u"x"))) return "a write succeeded where nothing can be written";
  const auto refused = LastSettingsReport();
  if (refused.outcome != SettingsOutcome::kNotStored || refused.reason.find(whyNotStored) == std::string::npos) {
    return "the refused write reported \"" + refused.reason + "\"";
  }
  return {};
}

class SettingsWithoutWriteAccess : public netconnect::test::DataDirTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SettingsWithoutWriteAccess, StoredValueReadsBackOrIsReportedUnreadable) {
  const Case& c = GetParam();
  if (c.setup == ChildSetup::kUnprivileged) {
    // The unprivileged child owns its folders, as a user owns their data directory.
    ASSERT_EQ(chown(Root().c_str(), netconnect::test::kNobody, netconnect::test::kNobody), 0);
  }
  const fs::path dir = DataDir();
  const auto child = netconnect::test::InChild(c.setup, [&] {
    fs::create_directories(dir);
    const std::string prepared = c.prepare(dir);
    if (!prepared.empty()) return "preparing: " + prepared;
    std::string checked = ReadsAsExpected(c.read, c.whyNotStored);
    chmod(dir.c_str(), 0700);
    return checked;
  });
  if (child.skipped) GTEST_SKIP() << child.failure;
  EXPECT_EQ(child.failure, "");
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsWithoutWriteAccess, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
