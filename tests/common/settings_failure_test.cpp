// A missing, unreadable or damaged settings database gives empty answers and a
// failed write, never a crash, and is left exactly as it was found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "platform/common/settings_report.h"
#include "tests/common/child_process.h"
#include "tests/common/data_dir_fixture.h"
#include "tests/common/settings_helpers.h"

namespace {

namespace fs = std::filesystem;
using netconnect::Utf16String;
using netconnect::test::Store;
using netconnect::test::U;

// Names of the direct entries only. A directory that is missing, or is really a file, yields an
// empty set instead of an exception, so it can be compared like any other.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) names.insert(entry.path().filename().string());
  return names;
}

using netconnect::common::LastSettingsReport;
using netconnect::common::SettingsOutcome;

std::string OutcomeName(SettingsOutcome outcome) {
  switch (outcome) {
    case SettingsOutcome::kDone:
      return "done";
    case SettingsOutcome::kMissing:
      return "missing";
    case SettingsOutcome::kUnreadable:
      return "unreadable";
    case SettingsOutcome::kDamaged:
      return "damaged";
    case SettingsOutcome::kNotStored:
      return "not stored";
  }
  return "?";
}

// Empty when both reads answer nothing and report `read` with a reason, and both writes
// fail reporting `write` with a reason; otherwise what went wrong. Free of the test
// framework so a child running as another user can run it too.
std::string EmptyAnswersAndRefusedWrites(SettingsOutcome read, SettingsOutcome write) {
  // Failed checks are appended rather than ending the run, so one result names everything that
  // went wrong.
  std::string wrong;
  auto expect = [&wrong](bool ok, const std::string& what) {
    if (!ok) wrong += what + "; ";
  };
  // Has to run directly after the call it names, before another settings call leaves its own
  // report.
  auto expectReport = [&](SettingsOutcome outcome, const std::string& call) {
    const auto report = LastSettingsReport();
    expect(report.outcome == outcome,
           call + " reported " + OutcomeName(report.outcome) + ", not " + OutcomeName(outcome));
    expect(!report.reason.empty(), call + " gave no reason");
  };
  expect(CGlobalFunction::GetSetting(U(u"group").c_str(), U(u"item").c_str(), nullptr, 0) == 0,
         "sizing answered a length");
  expectReport(read, "the sizing read");
  std::vector<unsigned short> buffer(8, netconnect::test::kUntouched);
  expect(CGlobalFunction::GetSetting(U(u"group").c_str(), U(u"item").c_str(), buffer.data(), 8) == 0,
         "filling answered a length");
  // The fill value is not zero, so even a lone terminator written at the start would show.
  expect(buffer[0] == netconnect::test::kUntouched, "wrote into the buffer on failure");
  expectReport(read, "the filling read");
  // This is the row MakeSoundDatabase stores, so after it the write would replace a value, while
  // the next one, under "other", would insert. Both paths have to refuse.
  expect(!Store(U(u"group"), U(u"item"), U(u"new value")), "stored over an existing row");
  expectReport(write, "the first write");
  expect(!Store(U(u"other"), U(u"item"), U(u"new value")), "stored a new row");
  expectReport(write, "the second write");
  return wrong;
}

class SettingsFailure : public netconnect::test::DataDirTest {
 protected:
  // Whatever answers GetSetting gives, and whether SetSetting succeeds, the file must
  // keep every byte and the directory must gain no file.
  void ExpectEmptyAnswersAndUntouchedFile(SettingsOutcome read = SettingsOutcome::kDamaged,
                                          SettingsOutcome write = SettingsOutcome::kDamaged) {
    // Taken after the test has done its damage and before any settings call, so the damaged state
    // is the reference.
    const Snapshot before = Take();
    EXPECT_EQ(EmptyAnswersAndRefusedWrites(read, write), "");
    ExpectUnchanged(before);
  }

  // For a missing path or a directory, isFile is false and content stays empty; ExpectUnchanged
  // then compares the listing alone.
  struct Snapshot {
    bool isFile = false;
    std::string content;
    std::set<std::string> listing;
  };
  Snapshot Take() {
    const bool isFile = fs::is_regular_file(SettingsFile());
    return {isFile, isFile ? ReadFile(SettingsFile()) : std::string(), Listing(DataDir())};
  }
  void ExpectUnchanged(const Snapshot& before) {
    if (before.isFile) {
      EXPECT_EQ(ReadFile(SettingsFile()), before.content) << "the damaged file was changed";
    }
    // Comparing names also catches side files, such as a "-wal" log, that a refused call might
    // leave beside the database.
    EXPECT_EQ(Listing(DataDir()), before.listing);
  }

  // A sound database holding group/item, closed, so all of it is in the main file.
  void MakeSoundDatabase() {
    ASSERT_TRUE(Store(U(u"group"), U(u"item"), U(u"stored before the damage")));
    // Without the close, recent rows could still sit in the log, and bytes changed in the main
    // file might not be the ones a later read uses.
    netconnect::common::CloseSettingsConnection();
    ASSERT_TRUE(fs::exists(SettingsFile()));
    ASSERT_FALSE(fs::exists(SettingsFile().string() + "-wal")) << "log not folded back on close";
  }

  void Overwrite(std::size_t offset, const std::string& bytes) {
    std::string content = ReadFile(SettingsFile());
    // Keeps the replacement inside the file, so the damage changes bytes but never the length.
    ASSERT_LE(offset + bytes.size(), content.size());
    content.replace(offset, bytes.size(), bytes);
    WriteFile(SettingsFile(), content);
  }
};

TEST_F(SettingsFailure, MissingDatabaseReadsEmptyAndCreatesNothing) {
  EXPECT_EQ(CGlobalFunction::GetSetting(U(u"group").c_str(), U(u"item").c_str(), nullptr, 0), 0);
  EXPECT_EQ(LastSettingsReport().outcome, SettingsOutcome::kMissing);
  // The fixture only names this folder, so its absence shows that a read does not create it.
  EXPECT_FALSE(fs::exists(DataDir()));
}

TEST_F(SettingsFailure, FileThatIsNoDatabase) {
  WriteFile(SettingsFile(), std::string(4096, 'x') + "this is not a database");
  ExpectEmptyAnswersAndUntouchedFile();
}

TEST_F(SettingsFailure, DatabaseWithDamagedHeader) {
  MakeSoundDatabase();
  // Wipes the signature that opens an SQLite file and leaves all later bytes sound.
  Overwrite(0, std::string(16, '\0'));
  ExpectEmptyAnswersAndUntouchedFile();
}

TEST_F(SettingsFailure, DatabaseWithDamagedTablePage) {
  MakeSoundDatabase();
  const std::string header = ReadFile(SettingsFile()).substr(0, 100);
  // The page size is stored big-endian at offset 16: bytes 0x10 and 0x00 give 4096. The casts stop
  // a byte of 0x80 or more from turning negative. A 65536-byte page is stored as 1, which the
  // check below rejects.
  const auto pageSize =
      static_cast<std::size_t>((static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]));
  ASSERT_GE(pageSize, 512u);
  // Page 2 is the settings table; an impossible page type makes its b-tree unreadable.
  Overwrite(pageSize, std::string(8, '\xFF'));
  ExpectEmptyAnswersAndUntouchedFile();
}

TEST_F(SettingsFailure, DamageAwayFromTheWrittenRowStillRefusesTheWrite) {
  // Enough rows for many leaf pages; a new row sorting last touches none of the early ones.
  for (int i = 0; i < 200; ++i) {
    // Starting at 10000 keeps each number five digits long, so text order equals write order,
    // k10000 to k10199.
    const std::string key = "k" + std::to_string(10000 + i);
    ASSERT_TRUE(Store(U(u"bulk"), netconnect::FromUtf8(key), Utf16String(1000, 'v')));
  }
  netconnect::common::CloseSettingsConnection();
  const std::string content = ReadFile(SettingsFile());
  const auto pageSize = static_cast<std::size_t>((static_cast<unsigned char>(content[16]) << 8) |
                                                 static_cast<unsigned char>(content[17]));
  const auto key = netconnect::FromUtf8("k10100");
  // The search is for the key as raw UTF-16 bytes: six units, so twelve bytes.
  const std::string keyBytes(reinterpret_cast<const char*>(key.data()), key.size() * 2);
  const auto at = content.find(keyBytes);
  ASSERT_NE(at, std::string::npos);
  // Integer division rounds the match down to the start of its page: with 4096-byte pages, a match
  // at 221300 gives 54 * 4096 = 221184. The damage lands on the page's header, not on the key
  // itself.
  Overwrite(at / pageSize * pageSize, std::string(8, '\xFF'));
  const std::string before = ReadFile(SettingsFile());

  // "zzzz" sorts after "bulk", so the insert alone would not meet the damaged page; the refusal
  // shows that damage elsewhere is noticed too.
  EXPECT_FALSE(Store(U(u"zzzz"), U(u"zzzz"), U(u"written into a damaged file")));
  EXPECT_EQ(LastSettingsReport().outcome, SettingsOutcome::kDamaged);
  EXPECT_EQ(ReadFile(SettingsFile()), before);
  EXPECT_EQ(CGlobalFunction::GetSetting(U(u"bulk").c_str(), U(u"k10100").c_str(), nullptr, 0), 0);
}

TEST_F(SettingsFailure, DatabasePathIsADirectory) {
  fs::create_directories(SettingsFile());
  // Here the path exists but cannot be opened as a file, so reads report unreadable rather than
  // damaged, and writes report not stored.
  ExpectEmptyAnswersAndUntouchedFile(SettingsOutcome::kUnreadable, SettingsOutcome::kNotStored);
  EXPECT_TRUE(fs::is_directory(SettingsFile()));
}

TEST_F(SettingsFailure, DatabaseWithoutReadPermission) {
  MakeSoundDatabase();
  // The child runs as an unprivileged user who owns the folders but may not read the file.
  for (const fs::path& path : {Root(), DataDir(), SettingsFile()}) {
    ASSERT_EQ(chown(path.c_str(), netconnect::test::kNobody, netconnect::test::kNobody), 0) << path;
  }
  fs::permissions(SettingsFile(), fs::perms::none);
  // Root ignores permission bits, so the parent can still read the content here, and the reads
  // under test need a child without those rights.
  const Snapshot before = Take();
  const auto child = netconnect::test::InChild(netconnect::test::ChildSetup::kUnprivileged, [] {
    return EmptyAnswersAndRefusedWrites(SettingsOutcome::kUnreadable, SettingsOutcome::kNotStored);
  });
  if (child.skipped) GTEST_SKIP() << child.failure;
  EXPECT_EQ(child.failure, "");
  ExpectUnchanged(before);
  fs::permissions(SettingsFile(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsFailure, DataDirectoryIsAFile) {
  WriteFile(DataDir(), "a file where the directory should be");
  EXPECT_EQ(CGlobalFunction::GetSetting(U(u"group").c_str(), U(u"item").c_str(), nullptr, 0), 0);
  // Nothing can exist below a plain file, so the read counts the store as missing; only the write,
  // which needs the folder, reports a failure to store.
  EXPECT_EQ(LastSettingsReport().outcome, SettingsOutcome::kMissing);
  EXPECT_FALSE(Store(U(u"group"), U(u"item"), U(u"v")));
  EXPECT_EQ(LastSettingsReport().outcome, SettingsOutcome::kNotStored);
  EXPECT_NE(LastSettingsReport().reason.find("not a folder"), std::string::npos) << LastSettingsReport().reason;
  EXPECT_EQ(ReadFile(DataDir()), "a file where the directory should be");
}

TEST_F(SettingsFailure, NoDataDirectoryAtAll) {
  // These guards end before the fixture's own: this one first puts back the test's data directory,
  // then m_env restores the value from before the test.
  netconnect::test::ScopedEnvironment data(netconnect::common::kDataDirVariable, std::nullopt);
  netconnect::test::ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
  // With the other two variables unset, HOME is what remains, and it names a regular file, under
  // which no folder can be made.
  netconnect::test::ScopedEnvironment home("HOME", (Root() / "home-that-is-a-file").string());
  WriteFile(Root() / "home-that-is-a-file", "x");
  EXPECT_FALSE(Store(U(u"group"), U(u"item"), U(u"v")));
  EXPECT_EQ(CGlobalFunction::GetSetting(U(u"group").c_str(), U(u"item").c_str(), nullptr, 0), 0);
}

}  // namespace
