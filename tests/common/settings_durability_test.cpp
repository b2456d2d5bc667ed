// A write is kept once SetSetting has returned, even when the writer dies at once by
// SIGKILL, and a writer killed at any moment leaves a store that still works.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/common/child_process.h"
#include "tests/common/data_dir_fixture.h"
#include "tests/common/settings_helpers.h"

namespace {

using netconnect::FromUtf8;
using netconnect::test::Store;
using netconnect::test::Stored;
using netconnect::test::U;

class SettingsDurability : public netconnect::test::DataDirTest {};

TEST_F(SettingsDurability, WriteSurvivesSigkillRightAfterSetSettingReturned) {
  // The first round creates the file; later rounds replace a value and add new ones.
  for (int round = 0; round < 4; ++round) {
    const auto value = FromUtf8("value of round " + std::to_string(round));
    const auto name = FromUtf8("name " + std::to_string(round));
    const pid_t child = netconnect::test::Spawn([&] {
      if (!Store(U(u"kept"), U(u"same"), value) || !Store(U(u"kept"), name, value)) return 3;
      raise(SIGKILL);
      return 4;
    });
    const int status = netconnect::test::WaitFor(child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_EQ(Stored(U(u"kept"), U(u"same")), value);
    EXPECT_EQ(Stored(U(u"kept"), name), value);
  }
}

TEST_F(SettingsDurability, WriterKilledMidStreamLeavesWholeValuesAndAWorkingStore) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = netconnect::test::Spawn([&] {
    close(ready[0]);
    for (int i = 0;; ++i) {
      const auto name = FromUtf8(std::to_string(i));
      if (!Store(U(u"stream"), name, FromUtf8("value " + std::to_string(i) + std::string(500, '.')))) return 3;
      const char tick = 't';
      if (write(ready[1], &tick, 1) != 1) return 4;
    }
  });
  close(ready[1]);
  // Let several writes complete, then kill during the stream.
  char ticks[8];
  std::size_t seen = 0;
  while (seen < sizeof ticks) {
    const ssize_t got = read(ready[0], ticks, sizeof ticks - seen);
    ASSERT_GT(got, 0);
    seen += static_cast<std::size_t>(got);
  }
  kill(child, SIGKILL);
  netconnect::test::WaitFor(child);
  close(ready[0]);

  int present = 0;
  for (int i = 0; i < 200; ++i) {
    const auto value = Stored(U(u"stream"), FromUtf8(std::to_string(i)));
    if (value.empty()) continue;
    ++present;
    EXPECT_EQ(value, FromUtf8("value " + std::to_string(i) + std::string(500, '.'))) << "torn value " << i;
  }
  EXPECT_GE(present, 8);
  EXPECT_TRUE(Store(U(u"stream"), U(u"after"), U(u"still writable")));
  EXPECT_EQ(Stored(U(u"stream"), U(u"after")), U(u"still writable"));
}

}  // namespace
