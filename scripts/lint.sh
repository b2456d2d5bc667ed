#!/usr/bin/env bash
# Style and lint of the project's own sources (never build/ or fuzz corpora):
# clang-format in check mode against .clang-format, then clang-tidy with .clang-tidy
# over the compile database of a preset. Any finding fails.
#
#   scripts/lint.sh [--format-only | --tidy-only] [file...]
#   NETCONNECT_LINT_PRESET=name    compile database to use (default fuzz: Clang's own flags)
#   NETCONNECT_JOBS=N              clang-tidy workers (default: the cores it may use)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
root=$(pwd)
preset=${NETCONNECT_LINT_PRESET:-fuzz}
do_format=1
do_tidy=1
case "${1:-}" in
  --format-only) do_tidy=0; shift ;;
  --tidy-only) do_format=0; shift ;;
esac

if [ $# -gt 0 ]; then
  files=("$@")
else
  # Tracked sources only: build trees are untracked, corpora are not C++.
  if ! listing=$(git ls-files -- '*.cpp' '*.h' ':!:fuzz/corpus/**' ':!:build/**' 2>&1); then
    echo "lint: ERROR: cannot list the sources with git ls-files (not a git checkout?): $listing" >&2
    echo "lint:   run it in a checkout, or name the files: scripts/lint.sh FILE..." >&2
    exit 2
  fi
  mapfile -t files <<<"$listing"
fi
# A gate that checked nothing must not pass.
[ ${#files[@]} -gt 0 ] && [ -n "${files[0]}" ] || { echo "lint: ERROR: no sources to check" >&2; exit 2; }
status=0

if [ "$do_format" -eq 1 ]; then
  echo "lint: clang-format check of ${#files[@]} files"
  unformatted=0
  for f in "${files[@]}"; do
    n=$(clang-format --dry-run -Werror "$f" 2>&1 | grep -c 'error: code should be clang-formatted' || true)
    if [ "$n" -ne 0 ]; then
      echo "  $f: $n place(s)"
      unformatted=$((unformatted + 1))
    fi
  done
  if [ "$unformatted" -ne 0 ]; then
    echo "lint: FAIL: $unformatted file(s) differ from .clang-format; see: clang-format <file> | diff <file> -" >&2
    echo "lint:   fix with: clang-format -i <file>" >&2
    status=1
  fi
fi

if [ "$do_tidy" -eq 1 ]; then
  db=build/$preset/compile_commands.json
  # Configure first, so the database knows sources added since the last build.
  cmake --preset "$preset" >/dev/null
  # Only translation units the database knows; headers are checked through them.
  mapfile -t known < <(grep -o '"file": "[^"]*"' "$db" | sed 's/^"file": "//; s/"$//' | sort -u)
  units=()
  for f in "${files[@]}"; do
    case "$f" in *.cpp) ;; *) continue ;; esac
    abs=$root/$f
    printf '%s\n' "${known[@]}" | grep -qxF "$abs" && units+=("$f")
  done
  echo "lint: clang-tidy of ${#units[@]} translation units (compile database: $db)"
  if [ ${#units[@]} -eq 0 ] && [ $# -eq 0 ]; then
    echo "lint: ERROR: none of the sources is in $db, so clang-tidy checked nothing" >&2
    status=1
  fi
  if [ ${#units[@]} -gt 0 ]; then
    # Headers of every folder that holds tracked sources, so a new folder is never skipped.
    folders=$(printf '%s\n' "${files[@]}" | grep / | cut -d/ -f1 | sort -u | paste -sd'|')
    filter="^$root/($folders)/"
    jobs=$NETCONNECT_JOBS
    log=build/lint-tidy.txt
    mkdir -p build
    set +e
    printf '%s\n' "${units[@]}" |
      xargs -P "$jobs" -n 4 clang-tidy -p "build/$preset" --quiet --header-filter="$filter" \
        --warnings-as-errors='*' >"$log" 2>&1
    rc=$?
    set -e
    # One finding per line, once, even when several units include the same header.
    grep -E '(warning|error): ' "$log" | sort -u || true
    if [ "$rc" -ne 0 ]; then
      echo "lint: FAIL: clang-tidy findings above (full output: $log)" >&2
      status=1
    fi
  fi
fi

[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
