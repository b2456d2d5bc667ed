/*
 * Looks for a text's NUL at indices 0 to 4095, so the longest text accepted has 4095 units before
 * it.
 */
#include "host/check/set_walk.h"

namespace netconnect::host::check {

std::string TextProblem(const std::string& getter, const unsigned short* text) {
  if (text == nullptr) return {};
  for (std::size_t i = 0; i < kMaxTextUnits; ++i) {
    if (text[i] == 0) return {};
  }
  return getter + " returns a text with no NUL within " + std::to_string(kMaxTextUnits) + " units";
}

}  // namespace netconnect::host::check
