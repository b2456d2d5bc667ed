// MyGetSetting against a writer in another process that keeps changing the value's
// length: every read is one whole value, never one cut to an older length.
#include <gtest/gtest.h>
#include <netconnect/util/common_wrappers.h>

#include <csignal>
#include <string>

#include "tests/common/child_process.h"
#include "tests/common/data_dir_fixture.h"

namespace {

using netconnect::Utf16String;
using netconnect::test::U;

// Reads one setting in a tight loop while a child process keeps switching it between 1 and 1000
// units. A pipe holds the reader back until the first write has gone through, and a read that
// equals neither text counts as cut.
class SettingsRace : public netconnect::test::DataDirTest {};

TEST_F(SettingsRace, ReadsWhileAnotherProcessChangesTheLengthGetWholeValues) {
  const Utf16String shortValue = U(u"s");
  const Utf16String longValue(1000, 'L');
  ASSERT_TRUE(SetSetting(U(u"race"), U(u"value"), shortValue));
  int started[2];
  ASSERT_EQ(pipe(started), 0);
  const pid_t writer = netconnect::test::Spawn([&] {
    close(started[0]);
    for (int i = 0; i < 200000; ++i) {
      if (!SetSetting(U(u"race"), U(u"value"), i % 2 == 0 ? longValue : shortValue)) return 3;
      if (i == 0 && write(started[1], "w", 1) != 1) return 4;
    }
    return 0;
  });
  // The parent must drop its own write end: if the child died before sending the mark, the read
  // below would otherwise block instead of returning 0.
  close(started[1]);
  char mark = 0;
  ASSERT_EQ(read(started[0], &mark, 1), 1);
  close(started[0]);

  int cut = 0;
  std::size_t cutLength = 0;
  for (int i = 0; i < 4000; ++i) {
    const Utf16String value = MyGetSetting(U(u"race"), U(u"value"));
    if (value != shortValue && value != longValue) {
      ++cut;
      cutLength = value.size();
    }
  }
  // The writer may still be looping, so it is killed first and then waited for.
  kill(writer, SIGKILL);
  netconnect::test::WaitFor(writer);
  EXPECT_EQ(cut, 0) << "a read came back " << cutLength << " units long";
}

}  // namespace
