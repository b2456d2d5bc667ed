#pragma once
// Whether memory became unreachable between two points of a check. Counted by the
// leak checker of a sanitizer build; other builds cannot tell and say so.

#include <string>

namespace netconnect::host::check {

class CheckContext;

class LeakCount {
 public:
  // Takes the baseline: leaks that exist already are not blamed on what follows.
  LeakCount();
  // "" or a note for the PASS line; throws CheckFailed when memory leaked since the baseline.
  std::string Verdict(CheckContext& ctx) const;

 private:
  bool m_counting = false;
  bool m_leakedBefore = false;
};

}  // namespace netconnect::host::check
