/*
 * Finds the known word nearest to a mistyped one and words it as a hint. DidYouMean asks
 * ClosestWord for a candidate, which scores each one with EditDistance. The comparison is by bytes
 * and minds case, so callers that accept either case pass the word through LowerAscii first.
 */
#include "host/cli/suggestions.h"

#include <algorithm>

namespace netconnect::host {

std::size_t EditDistance(const std::string& a, const std::string& b) {
  // Three rows of the dynamic-programming table: the one before last is for swaps.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, substitution});
      // A swap continues from two rows up and two columns back. For "stauts" and "status" at i =
      // 5, j = 5 that is "sta" against "sta", 0 edits, so the swap makes it 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // After both swaps `last` is the row just filled, `before` the one above it, and `row` old
    // storage to overwrite.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

std::optional<std::string> ClosestWord(const std::string& word, const std::vector<std::string>& candidates) {
  // Six letters allow 2 edits, two letters allow 1. Starting the best at one more than allowed
  // lets the strict comparison below both enforce the limit and keep the first of equals.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  std::optional<std::string> best;
  std::size_t bestDistance = allowed + 1;
  for (const auto& candidate : candidates) {
    const std::size_t distance = EditDistance(word, candidate);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const auto closest = ClosestWord(word, candidates);
  return closest ? " (did you mean '" + *closest + "'?)" : std::string();
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace netconnect::host
