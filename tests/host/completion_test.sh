#!/usr/bin/env bash
# Sources the generated bash completion as a shell does and checks what it offers:
# commands, a command's options, --type values, --backend roles, positional choices,
# the fields of the command on the line after -f.
# usage: completion_test.sh COMPLETION_FILE
set -u
# shellcheck disable=SC1090
source "$1" || { echo "cannot source $1"; exit 1; }

failures=0
# Each case: the words typed (the last one is being completed) | what must be offered, exactly.
cases=(
  "conv|convert"
  "s|settings status serve"
  "--sc|--scenario"
  "connect --ty|--type"
  "connect --type w|wlan"
  "ready --type dialup|dialup dialup-alt"
  "--backend n|ndis= netinfo="
  "status --via|--via-handles"
  "param r|range real"
  "param real |"
  "help wa|watch"
  "--json status --v|--version --via-handles"
  "convert --selector 9|936 932"
  "settings |get list set unset"
  "--scenario x.json conn|connect"
  "status -f st|state state_name"
  "identity --fields class_id,n|class_id,name"
  "watch -f te|text"
  "-f he|help"
)
for entry in "${cases[@]}"; do
  line=${entry%%|*}
  expected=${entry#*|}
  read -r -a COMP_WORDS <<<"netconnect-host $line"
  # A trailing blank: the word being completed is empty.
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _netconnect_host
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  want=$(printf '%s\n' $expected | sort | tr '\n' ' ' | sed 's/ $//')
  if [[ $got != "$want" ]]; then
    echo "netconnect-host $line<TAB>: offered '$got', expected '$want'"
    failures=$((failures + 1))
  fi
done
echo "${#cases[@]} completions checked, $failures wrong"
((failures == 0))
