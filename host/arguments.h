#pragma once
// A small command-line reader: options may stand anywhere, "--name value" or
// "--name=value"; what is left are the positional words.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace netconnect::host {

// Thrown for a command line that cannot be read; main turns it into exit code 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Arguments {
 public:
  Arguments(std::vector<std::string> words) : m_words(std::move(words)) {}

  // Removes "--name" and returns whether it was there.
  bool Flag(const std::string& name);
  // Removes the last "--name VALUE" (or "--name=VALUE") and returns its value.
  std::optional<std::string> Value(const std::string& name);
  // Removes every "--name VALUE" and returns the values in order.
  std::vector<std::string> Values(const std::string& name);
  // Reads an integer option; throws UsageError when it is not a number.
  std::optional<long long> Number(const std::string& name);
  // Removes and returns the first word that is not an option; empty when there is none.
  std::string TakeCommand();
  // The words left; throws UsageError if an unknown "--option" remains.
  std::vector<std::string> Positionals() const;

 private:
  std::vector<std::string> m_words;
};

}  // namespace netconnect::host
