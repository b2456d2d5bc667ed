#!/usr/bin/env bash
# Builds the benchmarks of the release preset, runs every program in paired rounds and
# prints the ratio report: one line per comparison (bench/comparisons.json lists them),
# each ratio the median of per-pair ratios, a subject and its floor measured back to back
# in every round, with the spread of those pairs (docs/benchmarks.md). The rounds of a
# program are spread over several processes of it, each placing code and data afresh.
#
#   bash scripts/bench-report.sh            # the report (about 10 minutes on 4 cores, once built)
#   NETCONNECT_BENCH_ROUNDS=21 NETCONNECT_BENCH_PROCESSES=7 NETCONNECT_BENCH_MIN_TIME=0.1 bash scripts/bench-report.sh
#
# The raw results stay in build/release/bench-results/ (one JSON per process of a program).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

rounds=${NETCONNECT_BENCH_ROUNDS:-15}
processes=${NETCONNECT_BENCH_PROCESSES:-5}
[ "$processes" -ge 1 ] && [ "$processes" -le "$rounds" ] ||
  { echo "bench-report: NETCONNECT_BENCH_PROCESSES must be 1 to the number of rounds ($rounds)" >&2; exit 2; }
min_time=${NETCONNECT_BENCH_MIN_TIME:-0.05}
results=build/release/bench-results

bash scripts/setup-debian.sh
cmake --preset release >/dev/null
cmake --build --preset release --target benchmarks

rm -rf "$results"
mkdir -p "$results"
build/release/bin/bench_report --schedule bench/comparisons.json >"$results/schedule.txt"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u +%Y-%m-%dT%H:%MZ)
for program in build/release/bin/bench_*; do
  name=$(basename "$program")
  [ "$name" = bench_report ] && continue
  echo "bench-report: running $name" >&2
  # Each program runs the schedule's entries it has: a pair's two sides back to back,
  # in alternating order, once per round. Where a process's code, data and stack land
  # moves some timings by up to 1.3x for its whole life, the same for no two processes,
  # so the rounds are shared out among several processes and a line pools their pairs.
  first=0
  for ((p = 0; p < processes; ++p)); do
    share=$(((rounds - first) / (processes - p)))
    "$program" --pair_schedule="$results/schedule.txt" --pair_first_round="$first" --pair_rounds="$share" \
      --benchmark_min_time="$min_time" --pair_out="$results/$name.$p.json" >"$results/$name.$p.log" 2>&1 ||
      { cat "$results/$name.$p.log" >&2; echo "bench-report: $name failed" >&2; exit 1; }
    first=$((first + share))
  done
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
echo "Ratio report: medians of per-pair ratios over $rounds rounds of ${min_time} s a side in $processes processes a program, started $started"
echo "  machine:   $(nproc) cores available ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
echo "  load:      $load_start at the start, $load_end at the end (1, 5, 15 minutes)"
echo "  compiler:  $("$compiler" --version | head -n1)"
echo "  flags:     $flags"
echo
build/release/bin/bench_report bench/comparisons.json "$results"
