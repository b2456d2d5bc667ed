#!/usr/bin/env bash
# Rewrites the committed baseline abi/libNetConnectPlugin.abi from the current release
# library. Run it only for an intended interface change, and commit the new baseline in
# the same commit as that change, so review sees both together (docs/abi.md).
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=abi/libNetConnectPlugin.abi
bash scripts/abi-dump.sh "$baseline"
if git diff --quiet -- "$baseline" 2>/dev/null && git ls-files --error-unmatch "$baseline" >/dev/null 2>&1; then
  echo "abi-update: $baseline is unchanged"
else
  echo "abi-update: wrote $baseline; review it (git diff $baseline) and commit it with the interface change"
fi
