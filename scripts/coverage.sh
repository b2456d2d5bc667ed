#!/usr/bin/env bash
# Builds the coverage preset (gcov), runs every test, and prints line and branch
# coverage per folder of our own code (the public headers, the library, the platform, the
# real back-ends and the host; not tests/, examples/, fuzz/ or build/), then the public
# operations that no test reaches. The HTML report is written to build/coverage/html/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/setup-debian.sh
out=build/coverage/report
rm -rf "$out"
# Stale counters from an earlier run would add up with this one.
[ -d build/coverage ] && find build/coverage -name '*.gcda' -delete
cmake --workflow --preset coverage
mkdir -p "$out" build/coverage/html

filter='(include|plugin|service|recordset|logic|util|parameter|platform|backends|host)/'
# Exception edges and branches the compiler proved dead are noise in C++ branch counts.
gcovr -r . build/coverage --filter "$filter" --exclude-throw-branches --exclude-unreachable-branches \
  --json "$out/coverage.json" --html-details build/coverage/html/index.html >/dev/null

# The functions the library exports, demangled, without thunks, tables and std:: instances.
nm -DC --defined-only build/coverage/lib/libNetConnectPlugin.so | awk '$2 ~ /^[TW]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
  grep -Ev '^(std::|virtual thunk|non-virtual thunk)' | sort -u >"$out/exported.txt"

python3 scripts/coverage_report.py "$out/coverage.json" "$out/exported.txt" | tee "$out/summary.txt"
echo "coverage: details in build/coverage/html/index.html"
