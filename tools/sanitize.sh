#!/usr/bin/env bash
# Builds the GoogleTest suites under AddressSanitizer and UBSan into
# ./build-asan (or $SANITIZE_BUILD_DIR) and runs them, the batch command and
# the reader's replay of the fuzz corpus included. The first finding aborts
# the test that met it. The window's QtTest tests are not part of this build.
# Unoptimised, with the assertions on: it builds in a fraction of the time an
# optimised instrumented build takes, and the tests run in seconds either way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-asan}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DTUBALIS_SANITIZE=ON -DTUBALIS_BUILD_GUI=OFF -DTUBALIS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" "$@"
cd "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}
ctest --output-on-failure -j2
