# Sourced by the scripts that build or test: NETCONNECT_JOBS caps every parallel step
# (the builds through CMAKE_BUILD_PARALLEL_LEVEL, ctest through CTEST_PARALLEL_LEVEL,
# clang-tidy's workers). The default is the cores this process may run on, so
# `taskset -c 0,1 bash scripts/test.sh` keeps to two.
NETCONNECT_JOBS=${NETCONNECT_JOBS:-$(nproc)}
case "$NETCONNECT_JOBS" in
  '' | *[!0-9]* | 0) echo "NETCONNECT_JOBS must be a whole number of at least 1, not '$NETCONNECT_JOBS'" >&2; exit 2 ;;
esac
export NETCONNECT_JOBS CMAKE_BUILD_PARALLEL_LEVEL=$NETCONNECT_JOBS CTEST_PARALLEL_LEVEL=$NETCONNECT_JOBS
