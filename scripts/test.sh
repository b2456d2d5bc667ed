#!/usr/bin/env bash
# Builds and runs every test and quality gate, in this order:
#   1. the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (asan-ubsan)
#   2. the tests labelled `concurrency` under ThreadSanitizer (tsan)
#   3. the binary interface against its committed baseline (scripts/abi-check.sh)
#   4. every fuzz target for a bounded time (scripts/fuzz.sh; NETCONNECT_FUZZ_SECONDS,
#      NETCONNECT_FUZZ_BUDGET)
#   5. every benchmark built (release) and run for a minimal time (scripts/bench-smoke.sh)
#   6. clang-format and clang-tidy (scripts/lint.sh); NETCONNECT_LINT=0 skips it
#   7. coverage (scripts/coverage.sh), when NETCONNECT_COVERAGE=1
# Budget: CI has 2 cores and 45 minutes. Measured with two cores (`taskset`) from a fresh
# clone without a compiler cache, the machine's other cores idle: asan-ubsan 16.5 min
# (11 of them the build), tsan 5 (only the concurrency programs are built), abi under 1,
# fuzz 6.5 (4 of them fuzzing: NETCONNECT_FUZZ_BUDGET), bench-smoke 3, lint 10
# (clang-tidy over 332 translation units); 42 minutes in all, so new work has 3 minutes
# of room and no more: what it adds must be paid for by what it speeds up.
#
# NETCONNECT_JOBS=N caps every parallel step of every stage (scripts/jobs.sh); the
# default is the cores the run may use.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

# The lint stage runs by default; NETCONNECT_LINT=0 skips it for a quick local run.
lint=${NETCONNECT_LINT:-1}
coverage=${NETCONNECT_COVERAGE:-0}

bash scripts/setup-debian.sh

timings=()
stage_marker=$(mktemp)
trap 'rm -f "$stage_marker"' EXIT
stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "test.sh: === $name ==="
  touch "$stage_marker"
  local rc=0
  "$@" || rc=$?
  if [ "$rc" -ne 0 ]; then
    # The reasons again at the end, where a reader of a long log looks first.
    [ -d "build/$name" ] && bash scripts/ctest-failures.sh "build/$name" "$stage_marker"
    echo "test.sh: stage $name failed (exit $rc) after $((SECONDS - start)) s"
    [ "${#timings[@]}" -gt 0 ] && printf 'test.sh:   %s\n' "${timings[@]}"
    exit "$rc"
  fi
  timings+=("$(printf '%-12s %5d s' "$name" $((SECONDS - start)))")
}

# ThreadSanitizer's fixed shadow layout breaks when the kernel randomises mmap with more
# than 28 bits ("unexpected memory mapping"); without address randomisation it always fits.
tsan_tests() {
  cmake --preset tsan
  cmake --build --preset tsan
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R ctest --preset tsan
  else
    echo "test.sh: setarch -R is not permitted here; running ThreadSanitizer with address randomisation"
    ctest --preset tsan
  fi
}

stage asan-ubsan cmake --workflow --preset asan-ubsan
stage tsan tsan_tests
stage abi bash scripts/abi-check.sh
stage fuzz bash scripts/fuzz.sh
stage bench-smoke bash scripts/bench-smoke.sh
[ "$lint" = 1 ] && stage lint bash scripts/lint.sh
[ "$coverage" = 1 ] && stage coverage bash scripts/coverage.sh

echo "test.sh: all test stages passed"
printf 'test.sh:   %s\n' "${timings[@]}"
