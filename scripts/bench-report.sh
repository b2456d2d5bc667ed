#!/usr/bin/env bash
# Builds the benchmarks of the release preset, runs every one with repetitions, and
# prints the ratio report: one line per comparison, each ratio taken between medians
# measured side by side in the same run (bench/comparisons.json lists them).
#
#   bash scripts/bench-report.sh            # the report (about 2 minutes on 2 cores)
#   NETCONNECT_BENCH_REPETITIONS=15 NETCONNECT_BENCH_MIN_TIME=0.2 bash scripts/bench-report.sh
#
# The raw results stay in build/release/bench-results/ (Google Benchmark JSON).
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=${NETCONNECT_BENCH_REPETITIONS:-11}
min_time=${NETCONNECT_BENCH_MIN_TIME:-0.1}
results=build/release/bench-results

bash scripts/setup-debian.sh
cmake --preset release >/dev/null
cmake --build --preset release --target benchmarks

rm -rf "$results"
mkdir -p "$results"
for program in build/release/bin/bench_*; do
  name=$(basename "$program")
  [ "$name" = bench_report ] && continue
  echo "bench-report: running $name" >&2
  # Random interleaving runs the repetitions of all the program's benchmarks in a
  # shuffled order, so a subject and its baseline see the same machine conditions.
  "$program" --benchmark_repetitions="$repetitions" --benchmark_min_time="$min_time" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out_format=json --benchmark_out="$results/$name.json" >"$results/$name.log" 2>&1 ||
    { cat "$results/$name.log" >&2; echo "bench-report: $name failed" >&2; exit 1; }
done

echo
echo "Ratio report: medians of $repetitions repetitions of ${min_time} s, $(nproc) cores, $(date -u +%Y-%m-%dT%H:%MZ)"
build/release/bin/bench_report bench/comparisons.json "$results"
