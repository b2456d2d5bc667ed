#include "host/cli/completion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/cli/command_fields.h"
#include "host/cli/command_model.h"

namespace netconnect::host {

namespace {

std::string Words(const std::vector<std::string>& words, const char* separator = " ") {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Every spelling ("--type", "-t") of the options `keep` answers true for.
template <typename Keep>
std::vector<std::string> Spellings(const std::vector<OptionDecl>& options, Keep keep) {
  std::vector<std::string> words;
  for (const auto& o : options) {
    if (!keep(o)) continue;
    words.push_back(o.name);
    if (o.shortName != 0) words.push_back(std::string{'-', o.shortName});
  }
  return words;
}

// The options offered after "-".
std::vector<std::string> OptionWords(const std::vector<OptionDecl>& options) {
  return Spellings(options, [](const OptionDecl& o) { return !o.hidden; });
}

// "--type|-t" for a case pattern.
std::string Pattern(const OptionDecl& o) {
  return o.name + (o.shortName != 0 ? "|" + std::string{'-', o.shortName} : "");
}

// The case arms that complete the value after an option: its choices, file names for
// FILE and PATH, nothing for the rest.
void PrintValueArms(std::FILE* out, const std::vector<OptionDecl>& options) {
  for (const auto& o : options) {
    if (o.valueName.empty()) continue;
    if (o.name == "--fields") {
      // After the last comma, the fields of the command on the line (of every command
      // while none is named yet), and all and help.
      std::fprintf(out, "    %s) _netconnect_host_fields; compopt -o nospace 2>/dev/null; return ;;\n",
                   Pattern(o).c_str());
    } else if (o.name == "--backend") {
      std::fprintf(out, "    %s) _netconnect_host_words \"%s\"; compopt -o nospace 2>/dev/null; return ;;\n",
                   Pattern(o).c_str(), Words(o.choices).c_str());
    } else if (!o.choices.empty()) {
      std::fprintf(out, "    %s) _netconnect_host_words \"%s\"; return ;;\n", Pattern(o).c_str(),
                   Words(o.choices).c_str());
    } else if (o.valueName == "FILE" || o.valueName == "PATH") {
      std::fprintf(out, "    %s) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n", Pattern(o).c_str());
    } else {
      std::fprintf(out, "    %s) return ;;\n", Pattern(o).c_str());
    }
  }
}

// _netconnect_host_fields: the field names after -f, for the command named anywhere on
// the line, continuing a comma-separated list.
void PrintFieldsFunction(std::FILE* out, const std::vector<std::string>& commands) {
  std::vector<std::string> every;
  for (const auto& c : commands) {
    for (auto& f : CommandFields(c)) {
      if (!Contains(every, f)) every.push_back(std::move(f));
    }
  }
  std::fprintf(out,
               "_netconnect_host_fields() {\n"
               "  local w list=\"%s\" head=\n"
               "  for w in \"${COMP_WORDS[@]}\"; do\n"
               "    case \"$w\" in\n",
               Words(every).c_str());
  for (const auto& c : commands) {
    const auto fields = CommandFields(c);
    if (!fields.empty()) std::fprintf(out, "      %s) list=\"%s\" ;;\n", c.c_str(), Words(fields).c_str());
  }
  std::fprintf(out,
               "    esac\n"
               "  done\n"
               "  [[ $cur == *,* ]] && head=${cur%%,*},\n"
               "  COMPREPLY=($(compgen -P \"$head\" -W \"$list all help\" -- \"${cur##*,}\"))\n"
               "}\n");
}

// The options whose next word is their value, hidden ones too.
std::vector<std::string> ValueOptionWords(const std::vector<OptionDecl>& options) {
  return Spellings(options, [](const OptionDecl& o) { return !o.valueName.empty(); });
}

}  // namespace

void PrintBashCompletion(std::FILE* out) {
  std::vector<std::string> commands;
  std::vector<std::string> valueOptions = ValueOptionWords(GlobalOptions());
  for (const auto& c : AllCommands()) {
    commands.push_back(c.name);
    for (auto& w : ValueOptionWords(c.options)) {
      if (!Contains(valueOptions, w)) valueOptions.push_back(std::move(w));
    }
  }
  const std::string global = Words(OptionWords(GlobalOptions()));
  std::fprintf(out,
               "# bash completion for netconnect-host, generated from its command model by\n"
               "# netconnect-host --bash-completion; do not edit.\n"
               "_netconnect_host_words() { COMPREPLY=($(compgen -W \"$1\" -- \"$cur\")); }\n");
  PrintFieldsFunction(out, commands);
  std::fprintf(out,
               "_netconnect_host() {\n"
               "  local cur=${COMP_WORDS[COMP_CWORD]} prev= i w cmd= count=0\n"
               "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "  # --backend ROLE=PATH, split at '=' by the shell: a file after the role.\n"
               "  if [[ $prev == = && $COMP_CWORD -ge 3 && ${COMP_WORDS[COMP_CWORD-3]} == --backend ]]; then\n"
               "    COMPREPLY=($(compgen -f -- \"$cur\")); return\n"
               "  fi\n"
               "  if [[ $cur == *=* && $prev == --backend ]]; then\n"
               "    COMPREPLY=($(compgen -f -P \"${cur%%%%=*}=\" -- \"${cur#*=}\")); return\n"
               "  fi\n"
               "  case \"$prev\" in\n");
  PrintValueArms(out, GlobalOptions());
  std::vector<std::string> seen;
  for (const auto& c : AllCommands()) {
    for (const auto& o : c.options) {
      // One arm per option name: commands sharing --type share its values.
      if (Contains(seen, o.name)) continue;
      seen.push_back(o.name);
      PrintValueArms(out, {o});
    }
  }
  std::fprintf(
      out,
      "  esac\n"
      "  # The command is the first word that is no option nor an option's value; count\n"
      "  # the command's words after it.\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    w=${COMP_WORDS[i]}\n"
      "    case \"$w\" in\n"
      "      --) break ;;\n"
      "      %s) ((i++)) ;;\n"
      "      -*) ;;\n"
      "      *) if [[ -z $cmd ]]; then cmd=$w; else ((count++)); fi ;;\n"
      "    esac\n"
      "  done\n"
      "  case \"$cmd\" in\n"
      "    \"\") if [[ $cur == -* ]]; then _netconnect_host_words \"%s\"; else _netconnect_host_words \"%s\"; fi ;;\n",
      Words(valueOptions, "|").c_str(), global.c_str(), Words(commands).c_str());
  for (const auto& c : AllCommands()) {
    std::fprintf(out, "    %s)\n      if [[ $cur == -* ]]; then _netconnect_host_words \"%s %s\"; return; fi\n",
                 c.name.c_str(), Words(OptionWords(c.options)).c_str(), global.c_str());
    std::fprintf(out, "      case $count in\n");
    for (std::size_t i = 0; i < c.positionals.size(); ++i) {
      std::vector<std::string> choices = c.positionals[i].choices;
      if (c.name == "help") choices = commands;
      if (!choices.empty())
        std::fprintf(out, "        %zu) _netconnect_host_words \"%s\" ;;\n", i, Words(choices).c_str());
    }
    std::fprintf(out, "      esac ;;\n");
  }
  std::fprintf(out,
               "  esac\n"
               "}\n"
               "complete -F _netconnect_host netconnect-host\n");
}

}  // namespace netconnect::host
