#!/usr/bin/env bash
# Prints, for each test the last ctest run in BUILD_DIR failed, the lines that say why:
# each GoogleTest failure with the lines after it, and sanitizer reports. A failing run's
# log holds tens of thousands of lines; these few are what a reader of its end needs.
#   scripts/ctest-failures.sh BUILD_DIR [MARKER]
# With MARKER, a failure list older than that file is from an earlier run and is ignored.
set -euo pipefail
build=$1
marker=${2:-}
temporary=$build/Testing/Temporary
failed=$temporary/LastTestsFailed.log
[ -f "$failed" ] || exit 0
if [ -n "$marker" ] && [ ! "$failed" -nt "$marker" ]; then exit 0; fi
echo "test.sh: why the failed tests of $build failed:"
# LastTestsFailed.log lines are "NUMBER:NAME"; LastTest.log has "NUMBER/TOTAL Testing: NAME".
cut -d: -f2- "$failed" | awk -v logfile="$temporary/LastTest.log" '
  BEGIN { shown = 0 }
  FILENAME != logfile { wanted[$0] = 1; next }
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); inside = name in wanted; after = 0; next }
  !inside { next }
  /: Failure$|ERROR: (Address|Thread|Leak|UndefinedBehavior)Sanitizer|runtime error:|SUMMARY: |did not end within|timed out|Timeout/ {
    if (!printedName[name]++) print "  " name ":"
    after = 5
  }
  after > 0 && shown < 120 { print "    " substr($0, 1, 300); after--; shown++ }
' - "$temporary/LastTest.log"
