/*
 * Turns the words of a command line into a CommandLine and answers questions about what was given.
 * ReadCommandLine makes one pass with a CommandLineReader: an option is tried against the global
 * table and then the named command's, the first plain word picks the command, and later plain
 * words become its positionals. Arguments stores each option under its long name in the order
 * given, and its accessors check the name against the declarations before searching. Arguments
 * only points at its option table, so that table has to outlive it.
 */
#include "host/cli/command_line.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "host/cli/suggestions.h"

namespace netconnect::host {

// Returns a reference into the option table itself. A default-constructed Arguments has no table,
// so every lookup on it throws, as with the args of a CommandLine that names no command.
const OptionDecl& Arguments::Decl(const std::string& name) const {
  if (m_options != nullptr) {
    for (const auto& option : *m_options) {
      if (option.name == name) return option;
    }
  }
  // A command asking for an option it never declared is a fault of ours, not of the user.
  throw std::logic_error("option " + name + " is not declared");
}

bool Arguments::Flag(const std::string& name) const {
  // Called only for its throw: a name misspelt in our own code then fails loudly instead of
  // reading as a flag that was not given.
  Decl(name);
  for (const auto& [given, value] : m_given) {
    if (given == name) return true;
  }
  return false;
}

std::vector<std::string> Arguments::Values(const std::string& name) const {
  Decl(name);
  std::vector<std::string> values;
  for (const auto& [given, value] : m_given) {
    if (given == name) values.push_back(value);
  }
  return values;
}

std::optional<std::string> Arguments::Value(const std::string& name) const {
  auto values = Values(name);
  if (values.empty()) return std::nullopt;
  // Options are stored in the order read, so the last one given wins: "--count 3 --count 5" yields
  // 5.
  return values.back();
}

std::optional<long long> Arguments::Number(const std::string& name) const {
  auto value = Value(name);
  if (!value) return std::nullopt;
  long long number = 0;
  const char* end = value->data() + value->size();
  auto [ptr, ec] = std::from_chars(value->data(), end, number);
  // Range is tested first because an overflow also leaves ec set and would otherwise be reported
  // as not being a whole number.
  if (ec == std::errc::result_out_of_range) throw UsageError(name + " " + *value + " is out of range");
  // from_chars stops at the first character it cannot use, so "12x" parses as 12 with ptr short of
  // end and is refused here. An empty value, a leading '+' or a leading space sets ec; a leading
  // '-' is accepted.
  if (ec != std::errc() || ptr != end) throw UsageError(name + " needs a whole number, not '" + *value + "'");
  return number;
}

std::vector<std::string> Arguments::AsWords() const {
  std::vector<std::string> words;
  for (const auto& [name, value] : m_given) {
    words.push_back(name);
    // A flag is stored with an empty value, which must not become a word of its own or the next
    // run would read it as a positional. "-tndis" given for a short name t of --type comes back as
    // the two words "--type" and "ndis".
    if (!Decl(name).valueName.empty()) words.push_back(value);
  }
  return words;
}

// Reads one command line. m_at is shared between the loop in Read and TakeOption, which moves it
// on when an option's value is the following word, so the loop does not read that value again.
class CommandLineReader {
 public:
  explicit CommandLineReader(const std::vector<std::string>& words) : m_words(words) {}

  CommandLine Read() {
    CommandLine line;
    line.global = Arguments(&GlobalOptions());
    bool optionsEnded = false;
    for (m_at = 0; m_at < m_words.size(); ++m_at) {
      const std::string& word = m_words[m_at];
      // Only the first "--" is dropped; a later one is an ordinary word. The command may still
      // follow it, because the branches below go on looking for a command until one is found.
      if (!optionsEnded && word == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && IsOption(word)) {
        // The global table goes first, so a command option sharing a global name would not be
        // reached. A command's own options are known only once its name has been read; before that
        // they are refused as unknown.
        if (TakeOption(word, line.global)) continue;
        if (line.command != nullptr && TakeOption(word, line.args)) continue;
        throw UsageError(UnknownOption(word, line.command));
      } else if (line.command == nullptr) {
        line.command = FindCommand(word);
        if (line.command == nullptr)
          throw UsageError("unknown command '" + word + "'" + DidYouMean(word, CommandNames()));
        // Binds args to the command's table, replacing the empty one. Match reads that table
        // without a null check, so this has to happen before any option is tried against args.
        line.args = Arguments(&line.command->options);
      } else {
        line.args.m_words.push_back(word);
      }
    }
    // Checked after the loop so that the message can list every extra word. Missing words and
    // missing required options are not checked here.
    if (line.command != nullptr && line.args.m_words.size() > line.command->positionals.size()) {
      throw UsageError(ExtraWords(*line.command, line.args.m_words));
    }
    return line;
  }

 private:
  // "-5" and "-.5" are words (numbers for param), not options.
  static bool IsOption(const std::string& word) {
    // A lone "-" is a word too. The cast is needed because isdigit is undefined for negative char
    // values, which bytes of non-ASCII text can be.
    return word.size() > 1 && word[0] == '-' && !(std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
  }

  // Splits "--name=value" and "-xVALUE"; returns the option when `word` names one in `args`.
  const OptionDecl* Match(const std::string& word, const Arguments& args, std::optional<std::string>& inlineValue) {
    for (const auto& option : *args.m_options) {
      // Leaves inlineValue unset, which tells TakeOption to look for the value in the next word.
      if (word == option.name || (option.shortName != 0 && word == std::string{'-', option.shortName})) return &option;
      if (word.size() > option.name.size() + 1 && word.compare(0, option.name.size() + 1, option.name + "=") == 0) {
        // "--type=ndis" matches on its first seven characters, "--type=", and the rest, "ndis", is
        // the value.
        inlineValue = word.substr(option.name.size() + 1);
        return &option;
      }
      if (option.shortName != 0 && !option.valueName.empty() && word.size() > 2 && word[1] == option.shortName &&
          word[0] == '-' && word[1] != '-') {
        // With a short name t, "-tndis" and "-t=ndis" both give "ndis". Only options that take a
        // value get here, so short flags cannot be joined in one word.
        inlineValue = word.substr(word[2] == '=' ? 3 : 2);
        return &option;
      }
    }
    return nullptr;
  }

  bool TakeOption(const std::string& word, Arguments& args) {
    std::optional<std::string> value;
    const OptionDecl* option = Match(word, args, value);
    if (option == nullptr) return false;
    if (option->valueName.empty()) {
      if (value) throw UsageError(option->name + " takes no value");
      value = "";
    } else if (!value) {
      if (m_at + 1 >= m_words.size()) throw UsageError(option->name + " needs a value");
      // The next word is taken whatever it looks like, even "--" or one that starts with a dash.
      value = m_words[++m_at];
    }
    args.m_given.emplace_back(option->name, *value);
    return true;
  }

  static std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const auto& command : AllCommands()) names.push_back(command.name);
    return names;
  }

  // The name before any "=value": "--jsn=1" was meant as "--json".
  static std::string UnknownOption(const std::string& word, const Command* command) {
    std::string message = "unknown option " + word;
    if (command != nullptr) message += " for " + command->name;
    std::vector<std::string> names;
    // The second pointer is null while no command has been named; only the global options are
    // suggested then.
    for (const auto* options : {&GlobalOptions(), command != nullptr ? &command->options : nullptr}) {
      if (options == nullptr) continue;
      for (const auto& option : *options) {
        if (!option.hidden) names.push_back(option.name);
      }
    }
    return message + DidYouMean(word.substr(0, word.find('=')), names);
  }

  static std::string ExtraWords(const Command& command, const std::vector<std::string>& words) {
    std::string list;
    // Relies on there being more words than positionals, as Read has checked; the lookup of the
    // first extra word below would otherwise run past the end.
    for (std::size_t i = command.positionals.size(); i < words.size(); ++i) {
      list += (list.empty() ? "'" : " '") + words[i] + "'";
    }
    std::string message = command.name + " takes ";
    message += command.positionals.empty() ? "no words" : "at most " + std::to_string(command.positionals.size());
    message += ", not " + list;
    // "devices via-handles": the dashes forgotten.
    for (const auto& option : command.options) {
      if (option.name == "--" + words[command.positionals.size()]) message += " (did you mean " + option.name + "?)";
    }
    return message;
  }

  // A reference, not a copy: the words must outlive the reader. ReadCommandLine meets this by
  // finishing the read within one expression.
  const std::vector<std::string>& m_words;
  std::size_t m_at = 0;
};

CommandLine ReadCommandLine(const std::vector<std::string>& words) { return CommandLineReader(words).Read(); }

}  // namespace netconnect::host
