/*
 * Picks options out of one shared list of words, wherever they stand, and erases each match so
 * that later calls see only what is left. This makes the order of calls matter: options that carry
 * a value have to be read before TakeCommand, which would otherwise take that value for the
 * command. Positionals belongs at the end, since it rejects leftover words that start with "--".
 */
#include "host/arguments.h"

#include <charconv>

namespace netconnect::host {

bool Arguments::Flag(const std::string& name) {
  bool found = false;
  for (auto it = m_words.begin(); it != m_words.end();) {
    if (*it == name) {
      it = m_words.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found;
}

std::vector<std::string> Arguments::Values(const std::string& name) {
  std::vector<std::string> values;
  for (std::size_t i = 0; i < m_words.size();) {
    const std::string& word = m_words[i];
    if (word == name) {
      // The next word is taken as the value whatever it looks like, even another option; only the
      // end of the list is an error.
      if (i + 1 >= m_words.size()) throw UsageError(name + " needs a value");
      values.push_back(m_words[i + 1]);
      m_words.erase(m_words.begin() + static_cast<std::ptrdiff_t>(i),
                    m_words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (word.size() > name.size() && word.compare(0, name.size() + 1, name + "=") == 0) {
      // "--name=" is accepted and yields an empty value.
      values.push_back(word.substr(name.size() + 1));
      m_words.erase(m_words.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return values;
}

std::optional<std::string> Arguments::Value(const std::string& name) {
  auto values = Values(name);
  if (values.empty()) return std::nullopt;
  // Values has already removed all occurrences, so a repeated option counts once, with its last
  // value.
  return values.back();
}

std::optional<long long> Arguments::Number(const std::string& name) {
  auto value = Value(name);
  if (!value) return std::nullopt;
  long long number = 0;
  const char* end = value->data() + value->size();
  auto [ptr, ec] = std::from_chars(value->data(), end, number);
  // Both tests are needed: ec catches overflow and text with no digits, while ptr catches trailing
  // characters, as in "12x".
  if (ec != std::errc() || ptr != end) throw UsageError(name + " needs a whole number, not '" + *value + "'");
  return number;
}

std::string Arguments::TakeCommand() {
  for (auto it = m_words.begin(); it != m_words.end(); ++it) {
    // An empty word counts as a command, and the caller cannot tell it from the empty result for
    // none found.
    if (it->empty() || (*it)[0] != '-') {
      std::string word = *it;
      m_words.erase(it);
      return word;
    }
  }
  return {};
}

std::vector<std::string> Arguments::Positionals() const {
  for (const auto& word : m_words) {
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) throw UsageError("unknown option " + word);
  }
  return m_words;
}

}  // namespace netconnect::host
