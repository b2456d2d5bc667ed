#!/usr/bin/env bash
# Builds the fuzz preset (Clang, libFuzzer, ASan + UBSan) and fuzzes every fuzz_<name>
# target for a bounded time, each from a fresh copy of its committed corpus
# fuzz/corpus/<name>/ (the committed corpus never grows by itself). Fails on any crash,
# leak, timeout or out-of-memory; the input is kept under build/fuzz-runs/<name>/artifacts/.
# See docs/fuzzing.md.
#
#   scripts/fuzz.sh [name...]         all targets, or only the ones named
#   NETCONNECT_FUZZ_SECONDS=N         seconds per target (default 20)
#   NETCONNECT_FUZZ_BUDGET=N          cap on the whole run in seconds (default 240): with
#                                     many targets each gets budget/count, at least 5 s
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
per_target=${NETCONNECT_FUZZ_SECONDS:-20}
budget=${NETCONNECT_FUZZ_BUDGET:-240}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=build/fuzz/bin
runs=build/fuzz-runs
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for exe in "$bin"/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: ERROR: no fuzz targets in $bin (fuzz/<name>_fuzzer.cpp); nothing was fuzzed." >&2
  exit 1
fi

seconds=$per_target
if [ $((seconds * ${#targets[@]})) -gt "$budget" ]; then
  seconds=$((budget / ${#targets[@]}))
  [ "$seconds" -lt 5 ] && seconds=5
fi
echo "fuzz: ${#targets[@]} target(s), ${seconds} s each"

# Leaks count as findings; UBSan already stops at the first report (-fno-sanitize-recover).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

summary=()
failed=()
for name in "${targets[@]}"; do
  exe=$(readlink -f "$bin/fuzz_$name" 2>/dev/null || true)
  if [ -z "$exe" ] || [ ! -x "$exe" ]; then
    echo "fuzz: ERROR: no fuzz target fuzz_$name in $bin" >&2
    failed+=("$name")
    summary+=("$(printf '%-24s %12s %10s %8s  %s' "$name" - - - "missing")")
    continue
  fi
  run=$runs/$name
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/artifacts"
  if [ -d "fuzz/corpus/$name" ] && [ -n "$(ls -A "fuzz/corpus/$name")" ]; then
    cp -R "fuzz/corpus/$name/." "$run/corpus/"
  else
    echo "fuzz: WARNING: fuzz/corpus/$name is empty or missing; starting from nothing" >&2
  fi
  extra=()
  [ -f "fuzz/$name.dict" ] && extra+=("-dict=fuzz/$name.dict")

  echo "fuzz: $name for ${seconds} s"
  set +e
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$run/artifacts/" "${extra[@]}" "$run/corpus" >"$run/log.txt" 2>&1
  rc=$?
  set -e

  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log.txt" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/log.txt" | tail -n 1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$run/log.txt" | tail -n 1)
  artifacts=$(find "$run/artifacts" -type f | sort)
  if [ "$rc" -ne 0 ] || [ -n "$artifacts" ]; then
    failed+=("$name")
    result="FAILED (status $rc)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$run/log.txt" | head -n 5 >&2 || true
    echo "fuzz: $name failed; full log: $run/log.txt" >&2
    for a in $artifacts; do
      echo "fuzz:   input: $a" >&2
      echo "fuzz:   replay: $exe $a" >&2
    done
    echo "fuzz:   once fixed, keep it as a regression input: cp <input> fuzz/corpus/$name/<what-it-shows>" >&2
  else
    result="ok"
  fi
  summary+=("$(printf '%-24s %12s %10s %8s  %s' "$name" "${execs:--}" "${rate:--}" "${added:--}" "$result")")
done

echo
printf '%-24s %12s %10s %8s  %s\n' "target" "executions" "exec/s" "new" "result"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all targets ran clean (the grown corpora stay under $runs/)"
