#pragma once
// Answers to a mistyped word: the closest of the words that would have been understood,
// by edit distance with a swap of two neighbours counted as one edit ("stauts" is one
// edit from "status"), and ASCII case folding for names read without regard to case.

#include <optional>
#include <string>
#include <vector>

namespace netconnect::host {

// Insertions, deletions, substitutions and swaps of adjacent characters that turn `a` into `b`.
std::size_t EditDistance(const std::string& a, const std::string& b);

// The candidate closest to `word`, when it is close enough to be what was meant: at most
// a third of the word's length in edits (at least one); the first of equally close ones.
std::optional<std::string> ClosestWord(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean 'status'?)", or empty when no candidate is close enough.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

// `text` with A-Z made a-z; nothing else changes.
std::string LowerAscii(std::string text);

}  // namespace netconnect::host
