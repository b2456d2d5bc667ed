#!/usr/bin/env bash
# Builds the benchmarks of the release preset, runs every one with repetitions, and
# prints the ratio report: one line per comparison, each ratio taken between medians
# measured side by side in the same run (bench/comparisons.json lists them).
#
#   bash scripts/bench-report.sh            # the report (under 5 minutes on 2 cores, once built)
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
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u +%Y-%m-%dT%H:%MZ)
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

load_end=$(cut -d' ' -f1-3 /proc/loadavg)

# The compiler and the flags of one library source, as the build really used them.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/release/CMakeCache.txt)
flags=$(python3 - build/release/compile_commands.json <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("service/event_fanout.cpp"):
        words = shlex.split(entry.get("command", "")) or entry.get("arguments", [])
        keep = [w for w in words[1:] if w.startswith(("-O", "-g", "-f", "-m", "-std", "-D")) and not w.startswith("-DNETCONNECT")]
        print(" ".join(keep))
        break
PY
)

echo
echo "Ratio report: medians of $repetitions repetitions of ${min_time} s, started $started"
echo "  machine:   $(nproc) cores available ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
echo "  load:      $load_start at the start, $load_end at the end (1, 5, 15 minutes)"
echo "  compiler:  $("$compiler" --version | head -n1)"
echo "  flags:     $flags"
echo
build/release/bin/bench_report bench/comparisons.json "$results"
