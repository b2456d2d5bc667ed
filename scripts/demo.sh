#!/usr/bin/env bash
# Builds netconnect-host with what it loads (the plugin, libCommon, the simulated siblings
# and the real back-ends; no tests or benchmarks) in the release configuration and runs the
# tour of the default scenario. `cmake --workflow --preset release` builds and tests the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/setup-debian.sh
cmake --preset release
cmake --build --preset tour
exec build/release/bin/netconnect-host tour "$@"
