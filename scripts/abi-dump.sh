#!/usr/bin/env bash
# Builds the release library and writes its binary interface, as abidw sees it, to
# the file given (default build/abi/libNetConnectPlugin.abi). Shared by abi-check.sh
# and abi-update.sh, so the baseline and the check are always made the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
root=$(pwd)
out=${1:-build/abi/libNetConnectPlugin.abi}

# The folders whose headers make up the public interface; types declared anywhere
# else (in .cpp files, in the standard library's internals) are private.
public_dirs=(include/netconnect service recordset)

cmake --preset release >/dev/null
cmake --build --preset release --target NetConnectPlugin >/dev/null
lib=$(readlink -f build/release/lib/libNetConnectPlugin.so)

headers=()
for d in "${public_dirs[@]}"; do headers+=(--headers-dir "$root/$d"); done

mkdir -p "$(dirname "$out")"
# No paths, locations or sequence numbers: the dump of the same interface is the same
# file in any checkout, so the committed baseline only changes when the interface does.
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash \
  --drop-private-types "${headers[@]}" "$lib" |
  sed "s|path='$root/|path='|g" >"$out.tmp"
mv "$out.tmp" "$out"
