/*
 * Asks LeakSanitizer whether unreachable memory exists and turns the answer into a suffix for a
 * check's pass text, or into a thrown CheckFailed. Without the address sanitizer the queries are
 * fixed to false, so Verdict returns before it looks at the baseline.
 */
#include "host/check/leak_count.h"

#include "host/check/check_context.h"

#if defined(__SANITIZE_ADDRESS__)
#define NC_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NC_LEAK_CHECKER 1
#endif
#endif

#ifdef NC_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace netconnect::host::check {

bool LeakCount::Counting() {
#ifdef NC_LEAK_CHECKER
  return true;
#else
  return false;
#endif
}

bool LeakCount::LeaksNow() {
#ifdef NC_LEAK_CHECKER
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

std::string LeakCount::Verdict(CheckContext& ctx) const {
  if (!Counting()) return " (leaks are counted in a sanitizer build only)";
  // The baseline is a yes or no, so older leaks could not be told from new ones.
  if (m_leakedBefore) {
    ctx.Note("memory had leaked before the sets were made; leaks not counted");
    return {};
  }
  ctx.Step("counting leaks");
  if (LeaksNow()) {
    throw CheckFailed(
        "memory became unreachable while the sets were made and released (LeakSanitizer's report above says where)");
  }
  return ", none leaked";
}

}  // namespace netconnect::host::check
