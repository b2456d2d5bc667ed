#pragma once
// Whether memory became unreachable between two points of a check. Counted by the
// leak checker of a sanitizer build; other builds cannot tell and say so.

#include <string>

namespace netconnect::host::check {

class CheckContext;

class LeakCount {
 public:
  // Takes the baseline: leaks that exist already are not blamed on what follows.
  LeakCount() = default;
  // "" or a note for the PASS line; throws CheckFailed when memory leaked since the baseline.
  std::string Verdict(CheckContext& ctx) const;

 private:
  static bool Counting();
  // Whether unreachable memory exists now; false where nothing can count it.
  static bool LeaksNow();
  bool m_leakedBefore = LeaksNow();
};

}  // namespace netconnect::host::check
