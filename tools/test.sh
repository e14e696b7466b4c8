#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole
# suite, then the GoogleTest suites again under AddressSanitizer and UBSan
# (tools/sanitize.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j2)
"$root/tools/sanitize.sh"
