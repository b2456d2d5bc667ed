#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for the build, the tests, the scripts
# and the README's commands, and says which packages it installs. Safe to run again:
# only missing packages are installed. Waits for another apt or dpkg run to finish
# instead of failing on its lock.
#
# One package a line, grouped by what needs it: add yours to the group it serves.
set -euo pipefail

packages=(
  # build
  g++
  cmake
  ninja-build
  libsqlite3-dev       # libCommon's settings store
  nlohmann-json3-dev   # netconnect-host's scenarios and --json
  libboost-dev         # Boost.Beast and Boost.Asio: serve's HTTP (headers only); Boost.Signals2, a fan-out baseline
  libnl-3-dev          # the network-interface back-end (rtnetlink)
  libnl-route-3-dev
  libsystemd-dev       # sd-bus: the D-Bus layer of the daemon-backed back-ends
  pkg-config           # finds libnl for the back-ends; the package test's pkg-config consumer
  lld                  # ld.lld: the sanitizer and fuzz presets link with it, several times faster than ld.bfd
  # tests
  libgtest-dev
  binutils             # readelf: the reference answer for the NEEDED entries of the back-end libraries
  iproute2             # ip: the back-end tests' veth pairs in a network namespace
  dpkg-dev             # cpack -G DEB reads the runtime dependencies with dpkg-shlibdeps
  lintian              # the package test judges each .deb as Debian would
  python3-jsonschema   # netconnect-host's --json output against docs/netconnect-host.schema.json
  dbus                 # dbus-daemon: the private system-like bus the D-Bus tests start
  python3-dbusmock     # NetworkManager mocked on that bus (no Wi-Fi radio in CI)
  network-manager      # nmcli, the reference answers; NetworkManager itself for the wired test in a namespace
  modemmanager         # the real ModemManager (test mode) and mmcli the modem-role tests run against
  # benchmarks
  libbenchmark-dev
  # fuzzing and sanitizer stacks
  clang
  libclang-rt-14-dev   # libFuzzer and the sanitizer runtimes for Clang
  llvm                 # llvm-symbolizer: names in sanitizer and fuzzer stacks
  # lint (scripts/lint.sh), binary interface (scripts/abi-*.sh), coverage
  clang-format
  clang-tidy
  git                  # lint lists the tracked sources; abi-update compares the baseline
  abigail-tools
  gcovr
  # netconnect-host serve's browser test
  chromium
  # the README's commands
  man-db               # man build/release/share/man/man1/netconnect-host.1
)

command -v dpkg-query >/dev/null || { echo "setup: ERROR: no dpkg-query; this script sets up Debian machines only" >&2; exit 1; }
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "setup: installing ${#missing[@]} of ${#packages[@]} packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
# Another set-up or apt run holds the lock: wait up to ten minutes for it.
apt_options=(-o DPkg::Lock::Timeout=600 -qq)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"
echo "setup: installed ${missing[*]}"
