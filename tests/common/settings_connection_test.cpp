// Each thread keeps its connection between calls: a child after fork() opens its own,
// a thread's ends with the thread and the main thread's with the process (folding the
// log back), and a file whose size changed under an open connection is checked again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/common/settings_report.h"
#include "tests/common/child_process.h"
#include "tests/common/data_dir_fixture.h"
#include "tests/common/settings_helpers.h"

namespace {

namespace fs = std::filesystem;
using netconnect::FromUtf8;
using netconnect::test::Store;
using netconnect::test::Stored;
using netconnect::test::U;

class SettingsConnection : public netconnect::test::DataDirTest {
 protected:
  fs::path Log() const { return SettingsFile().string() + "-wal"; }
};

TEST_F(SettingsConnection, ChildAfterForkWritesThroughItsOwnConnection) {
  ASSERT_TRUE(Store(U(u"g"), U(u"parent"), U(u"before the fork")));
  for (int round = 0; round < 3; ++round) {
    const auto value = FromUtf8("child round " + std::to_string(round));
    const pid_t child = netconnect::test::Spawn([&] {
      if (Stored(U(u"g"), U(u"parent")) != U(u"before the fork")) return 3;
      return Store(U(u"g"), U(u"child"), value) && Stored(U(u"g"), U(u"child")) == value ? 0 : 4;
    });
    ASSERT_TRUE(netconnect::test::ExitedWith(netconnect::test::WaitFor(child), 0)) << "round " << round;
    // The parent's kept connection sees the child's write and still writes itself.
    EXPECT_EQ(Stored(U(u"g"), U(u"child")), value);
    ASSERT_TRUE(Store(U(u"g"), U(u"parent"), U(u"before the fork")));
  }
}

struct EndCase {
  const char* name;
  std::function<void(const std::function<void()>&)> runAndEnd;  // runs the writes, then ends their owner
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

const EndCase kEndCases[] = {
    {"ThreadEnds", [](const std::function<void()>& writes) { std::thread(writes).join(); }},
    {"ProcessExits",
     [](const std::function<void()>& writes) {
       const pid_t child = fork();
       if (child == 0) {
         writes();
         std::exit(0);  // exit, not _exit: the connection closes as the process ends
       }
       netconnect::test::WaitFor(child);
     }},
};

class SettingsConnectionEnd : public SettingsConnection, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SettingsConnectionEnd, ClosingFoldsTheLogBack) {
  GetParam().runAndEnd([] { Store(U(u"g"), U(u"n"), U(u"v")); });
  EXPECT_FALSE(fs::exists(Log())) << "the connection was not closed when its owner ended";
  EXPECT_EQ(Stored(U(u"g"), U(u"n")), U(u"v"));
}

INSTANTIATE_TEST_SUITE_P(Owners, SettingsConnectionEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsConnection, DamageIsFoundWhenTheFileGrewUnderAnOpenConnection) {
  ASSERT_TRUE(Store(U(u"g"), U(u"first"), U(u"checked when the connection opened")));
  // Another process writes enough for a checkpoint to grow the file, then a page is damaged.
  const pid_t grower = netconnect::test::Spawn([] {
    for (int i = 0; i < 700; ++i) {
      if (!Store(U(u"bulk"), FromUtf8("k" + std::to_string(10000 + i)), netconnect::Utf16String(1000, 'v'))) return 3;
    }
    netconnect::common::CloseSettingsConnection();
    return 0;
  });
  ASSERT_TRUE(netconnect::test::ExitedWith(netconnect::test::WaitFor(grower), 0));
  std::string content = ReadFile(SettingsFile());
  const auto pageSize = static_cast<std::size_t>((static_cast<unsigned char>(content[16]) << 8) |
                                                 static_cast<unsigned char>(content[17]));
  const auto key = FromUtf8("k10100");
  const auto at = content.find(std::string(reinterpret_cast<const char*>(key.data()), key.size() * 2));
  ASSERT_NE(at, std::string::npos);
  content.replace(at / pageSize * pageSize, 8, std::string(8, '\xFF'));
  WriteFile(SettingsFile(), content);

  EXPECT_FALSE(Store(U(u"zzzz"), U(u"zzzz"), U(u"written into a damaged file")));
  EXPECT_EQ(netconnect::common::LastSettingsReport().outcome, netconnect::common::SettingsOutcome::kDamaged);
  EXPECT_TRUE(ReadFile(SettingsFile()) == content) << "the damaged file was changed";
}

}  // namespace
