#!/usr/bin/env bash
# Builds the release configuration and runs netconnect-host's tour of the default scenario.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --workflow --preset release
exec build/release/bin/netconnect-host tour "$@"
