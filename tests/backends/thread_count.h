#pragma once
// How many threads this process runs now, for tests that a back-end leaves none behind.
#include <dirent.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace netconnect::test {

inline std::size_t ThreadCount() {
  std::size_t n = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
    closedir(dir);
  }
  return n;
}

// The count to compare with later: a sanitizer's runtime starts a helper thread of its
// own with the process's first thread, so one short thread goes first. A joined thread
// can still be listed for a moment (join returns before the kernel drops the task), so
// the count is taken once it holds still.
inline std::size_t BaselineThreadCount() {
  std::thread([] {}).join();
  std::size_t n = ThreadCount();
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::size_t now = ThreadCount();
    if (now == n) break;
    n = now;
  }
  return n;
}

// A thread that was told to stop may take a moment to end; bounded at five seconds.
inline bool WaitForThreadCount(std::size_t wanted) {
  for (int i = 0; i < 500 && ThreadCount() != wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ThreadCount() == wanted;
}

}  // namespace netconnect::test
