#!/usr/bin/env bash
# The latency from a registration change at a scripted modem to netconnect-host's
# `watch --real` line, through the real ModemManager on a private bus: median and worst
# of 50 changes. Needs ModemManager, dbus-daemon, python3-dbusmock and mmcli.
#
#   bench/mm_watch_latency.sh [preset]   (default release; the preset must be built)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
program=build/$preset/bin/modem_mm_watch_latency
[ -x "$program" ] || { echo "mm_watch_latency: build the $preset preset first ($program is missing)" >&2; exit 2; }
"$program" --gtest_brief=1 | grep -E '^registration change|FAILED'
