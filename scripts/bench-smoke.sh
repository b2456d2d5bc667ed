#!/usr/bin/env bash
# Builds the benchmarks of the release preset and runs each for a minimal time, then
# checks that every comparison of the ratio report can be computed from their output.
# Keeps the benchmarks from rotting; their goals are not enforced here
# (scripts/bench-report.sh prints the report).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
cmake --preset release
cmake --build --preset release --target benchmarks
ctest --preset release -L bench-smoke
