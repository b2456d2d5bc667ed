#pragma once
// Reads a command line against the command model: global options anywhere before
// "--", then the command's name, its own options and its words. Anything the model
// does not declare is refused with a UsageError that names it.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/cli/command_model.h"

namespace netconnect::host {

// Thrown for a command line that cannot be read; it becomes exit code 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options and words given for one table of options (the run's or a command's).
class Arguments {
 public:
  Arguments() = default;
  explicit Arguments(const std::vector<OptionDecl>* options) : m_options(options) {}

  bool Flag(const std::string& name) const;
  // The last value given; empty when the option was not given.
  std::optional<std::string> Value(const std::string& name) const;
  std::vector<std::string> Values(const std::string& name) const;
  // A whole number; throws UsageError when the value is not one (or does not fit).
  std::optional<long long> Number(const std::string& name) const;
  const std::vector<std::string>& Positionals() const { return m_words; }

  // The options as they were given, in order, as words to hand on to another run.
  std::vector<std::string> AsWords() const;

 private:
  friend class CommandLineReader;
  const OptionDecl& Decl(const std::string& name) const;
  const std::vector<OptionDecl>* m_options = nullptr;
  std::vector<std::pair<std::string, std::string>> m_given;  // name, value ("" for a flag)
  std::vector<std::string> m_words;
};

struct CommandLine {
  Arguments global;
  const Command* command = nullptr;  // null: none was named
  Arguments args;                    // the command's own
};

// Throws UsageError for anything the model does not declare.
CommandLine ReadCommandLine(const std::vector<std::string>& words);

}  // namespace netconnect::host
