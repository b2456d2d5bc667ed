#pragma once
// Whether this build runs under ThreadSanitizer, which refuses to start threads in a
// child forked from a process that already has some.

#if defined(__SANITIZE_THREAD__)
#define NC_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NC_UNDER_TSAN 1
#endif
#endif
#ifndef NC_UNDER_TSAN
#define NC_UNDER_TSAN 0
#endif

// netconnect-host check runs each check in a child forked from its own threaded process.
#define NC_SKIP_CHECK_UNDER_TSAN()                                                                           \
  do {                                                                                                       \
    if (NC_UNDER_TSAN) GTEST_SKIP() << "check forks from a threaded process, which ThreadSanitizer refuses"; \
  } while (false)
