// Several processes and several threads read and write the store at once, from a
// store that does not exist yet, and no write is lost.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/child_process.h"
#include "tests/common/data_dir_fixture.h"
#include "tests/common/settings_helpers.h"

namespace {

using netconnect::FromUtf8;
using netconnect::test::Store;
using netconnect::test::Stored;
using netconnect::test::U;

constexpr int kWriters = 8;
constexpr int kKeysEach = 25;

std::string Tag(int writer, int key) { return "w" + std::to_string(writer) + "-" + std::to_string(key); }

// One writer's share: its own keys, each followed by a write to the key all share.
bool WriteShare(int writer) {
  for (int key = 0; key < kKeysEach; ++key) {
    const auto tag = FromUtf8(Tag(writer, key));
    if (!Store(FromUtf8("writer " + std::to_string(writer)), FromUtf8(std::to_string(key)), tag)) return false;
    if (!Store(U(u"shared"), U(u"last"), tag)) return false;
  }
  return true;
}

class SettingsConcurrency : public netconnect::test::DataDirTest {
 protected:
  void ExpectEveryWriteKept() {
    for (int writer = 0; writer < kWriters; ++writer) {
      for (int key = 0; key < kKeysEach; ++key) {
        EXPECT_EQ(Stored(FromUtf8("writer " + std::to_string(writer)), FromUtf8(std::to_string(key))),
                  FromUtf8(Tag(writer, key)));
      }
    }
    // The write that came last overall was its writer's last write.
    std::set<netconnect::Utf16String> lastWrites;
    for (int writer = 0; writer < kWriters; ++writer) lastWrites.insert(FromUtf8(Tag(writer, kKeysEach - 1)));
    EXPECT_TRUE(lastWrites.count(Stored(U(u"shared"), U(u"last"))))
        << netconnect::ToUtf8(Stored(U(u"shared"), U(u"last")));
  }
};

TEST_F(SettingsConcurrency, ManyProcessesWriteDifferentAndSameKeys) {
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  children.reserve(kWriters);
  for (int writer = 0; writer < kWriters; ++writer) {
    children.push_back(netconnect::test::Spawn([&, writer] {
      close(start[1]);
      char go;
      // Every writer waits here until the parent closes the pipe, so all start together.
      if (read(start[0], &go, 1) != 0) return 5;
      return WriteShare(writer) ? 0 : 3;
    }));
  }
  close(start[0]);
  close(start[1]);
  for (pid_t child : children)
    EXPECT_TRUE(netconnect::test::ExitedWith(netconnect::test::WaitFor(child), 0)) << "a SetSetting failed";
  ExpectEveryWriteKept();
}

TEST_F(SettingsConcurrency, ManyThreadsWriteAndReadAtOnce) {
  std::vector<std::thread> threads;
  threads.reserve(kWriters);
  std::vector<int> failures(kWriters, 0);
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([writer, &failures] {
      if (!WriteShare(writer)) ++failures[static_cast<std::size_t>(writer)];
      // Reads in the middle of other threads' writes see whole values.
      for (int key = 0; key < kKeysEach; ++key) {
        const int n = CGlobalFunction::GetSetting(FromUtf8("writer " + std::to_string(writer)).c_str(),
                                                  FromUtf8(std::to_string(key)).c_str(), nullptr, 0);
        if (n != static_cast<int>(Tag(writer, key).size())) ++failures[static_cast<std::size_t>(writer)];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  ExpectEveryWriteKept();
}

}  // namespace
