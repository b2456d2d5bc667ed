#!/usr/bin/env bash
# Compares the release library's binary interface with the committed baseline
# abi/libNetConnectPlugin.abi and fails on any change (docs/abi.md).
# Exit status: 0 unchanged, 1 the interface changed, 2 no baseline or abidiff failed.
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=abi/libNetConnectPlugin.abi
current=build/abi/libNetConnectPlugin.abi
report=build/abi/abidiff.txt

if [ ! -f "$baseline" ]; then
  echo "abi-check: ERROR: no baseline at $baseline, so the binary interface was NOT checked." >&2
  echo "abi-check: write it with scripts/abi-update.sh and commit it (docs/abi.md)." >&2
  exit 2
fi

if ! bash scripts/abi-dump.sh "$current"; then
  echo "abi-check: ERROR: could not build or dump the release library; the interface was NOT checked." >&2
  exit 2
fi

set +e
# --harmless: also report the changes abidiff would otherwise filter out as harmless
# (a new enumerator, a renamed typedef); a pinned interface changes only on purpose.
abidiff --harmless "$baseline" "$current" >"$report" 2>&1
rc=$?
set -e

bit() { [ $((rc & $1)) -ne 0 ]; }
if [ "$rc" -gt 15 ]; then
  cat "$report"
  echo "abi-check: ERROR: abidiff crashed or was killed (status $rc); the interface was NOT checked." >&2
  exit 2
fi
# abidiff's status is a bit set: 1 tool error, 2 usage error, 4 change, 8 incompatible change.
if bit 1 || bit 2; then
  cat "$report"
  what=$(bit 1 && echo -n "error " ; bit 2 && echo -n "usage error")
  echo "abi-check: ERROR: abidiff failed (status $rc: $what); the interface was NOT checked." >&2
  exit 2
fi
# A harmless-only difference can leave the status at 0 while the report lists it.
if [ "$rc" -ne 0 ] || grep -Eq '[1-9][0-9]* (Removed|Changed|Added)|[1-9][0-9]* filtered|has some (sub-type )?changes' "$report"; then
  cat "$report"
  if bit 8; then
    echo "abi-check: FAIL: incompatible change to the binary interface (abidiff status $rc)." >&2
  else
    echo "abi-check: FAIL: the binary interface changed (abidiff status $rc)." >&2
  fi
  echo "abi-check: if the change is intended, run scripts/abi-update.sh and commit $baseline with it (docs/abi.md)." >&2
  exit 1
fi
echo "abi-check: the binary interface matches $baseline"
